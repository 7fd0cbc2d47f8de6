#pragma once

#include <memory>
#include <string>

namespace tovira {

class BackgroundHandle;
class ClothesHandle;
class GlassesHandle;
class ModelHandle;
class MotionHandle;
class ShoeHandle;
class SuitHandle;

// The dressing dispatcher: the shop hands every catalogue choice to
// replaceModel(bigtype + "," + code), which picks the handler by the code's
// second and third characters:
//   "ha" hair, "fa" face (3D face mode, or 2D while the face plane is hidden)
//   -> ModelHandle; "fa" in 2D face mode with the plane shown -> the plane is
//   cut again with that face's mask (FaceHandle); "yi" / "ku" -> ClothesHandle;
//   "sh" -> ShoeHandle; "su" -> SuitHandle; "gl" -> GlassesHandle;
//   "g_" -> BackgroundHandle; "mo" -> MotionHandle; anything else is ignored.
// An argument without a comma, a code shorter than five characters, or a
// folder or code that is not one plain path name is ignored with a trace.
// A face re-cut onto the shown plane leaves the worn face code as it was, so a
// later stored face or photo is cut with that code's mask again: the worn
// code names the head model, which the face creation relies on.
// replaceModel itself does not refuse choices while an avatar load runs: the
// photo flow's return sends the idle motion through it at that time, so the
// shop's catalogue taps check App::motionSynchroEnabled themselves.
//
// One instance, made by the shop; init() makes the handlers, which keep their
// state between choices. Loop thread only.
class FigureHandle {
public:
    FigureHandle();
    ~FigureHandle();

    void init();
    void replaceModel(const std::string& value);

    ModelHandle* modelHandle() const { return model_.get(); }
    MotionHandle* motionHandle() const { return motion_.get(); }
    BackgroundHandle* backgroundHandle() const { return background_.get(); }
    GlassesHandle* glassesHandle() const { return glasses_.get(); }
    SuitHandle* suitHandle() const { return suit_.get(); }
    ClothesHandle* clothesHandle() const { return clothes_.get(); }
    ShoeHandle* shoeHandle() const { return shoe_.get(); }

private:
    std::shared_ptr<ModelHandle> model_;
    std::shared_ptr<MotionHandle> motion_;
    std::shared_ptr<BackgroundHandle> background_;
    std::shared_ptr<GlassesHandle> glasses_;
    std::shared_ptr<SuitHandle> suit_;
    std::shared_ptr<ClothesHandle> clothes_;
    std::shared_ptr<ShoeHandle> shoe_;
};

}  // namespace tovira
