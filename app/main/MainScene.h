#pragma once

#include "runtime/core/Signal.h"

#include <memory>

namespace tovira {

class AvatarLoad;
class ChangeSexHandle;
class EnterPhotoHandle;
class MotionEffectConfig;
class MotionUtils;
class RotateUtils;

// The avatar scene's controller, made once by the root view at the first
// sign-in, after App::stage, App::scene, App::mc_tex and me_info are set. It
// reads the motion configuration and loads the worn dress under the shared
// progress overlay, which it holds for the whole load; then it takes the
// overlay away, hands the screen to the main screen through the sex-change
// handler, installs the photo-mode switch, turns the per-frame
// synchronisation on and, while the guide is pending, shows guide page 2.
// Touch rotation and the synchronisation run from its construction on.
//
// A motion configuration that cannot be read keeps the overlay up and the load
// from starting (the reader writes why). Lives for the run; loop thread only.
class MainScene {
public:
    MainScene();
    ~MainScene();
    MainScene(const MainScene&) = delete;
    MainScene& operator=(const MainScene&) = delete;

    // For probes and tests; null until the first load completes.
    ChangeSexHandle* changeSexHandle() const { return changeSex_.get(); }
    EnterPhotoHandle* enterPhotoHandle() const { return enterPhoto_.get(); }

private:
    void configured();
    void loadComplete();

    std::unique_ptr<MotionEffectConfig> config_;
    std::shared_ptr<AvatarLoad> load_;
    rt::ScopedConnection progress_;
    rt::ScopedConnection complete_;
    std::unique_ptr<RotateUtils> rotate_;
    std::unique_ptr<MotionUtils> motion_;
    std::unique_ptr<ChangeSexHandle> changeSex_;
    std::unique_ptr<EnterPhotoHandle> enterPhoto_;
};

}  // namespace tovira
