#pragma once

#include "runtime/core/Signal.h"
#include "runtime/gpu/Layer3D.h"
#include "runtime/media/Image.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/PointerState.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <optional>
#include <span>

namespace rt {

class Camera;
class ModelReader;

// The 3D world the avatar stands in, and the layer the host composites.
//
// Time: fixed updates run 30 times a second from the times handed to
// advanceTo(); after a stall at most 4 run and the clock resynchronises, so a
// long postRender (a GIF encode) never fast-forwards the motion. An update
// advances every playing node in the scene by one frame, notifies completed
// once-ranges, then the update listeners. A drawing happens only when at least
// one update ran since the last one: render listeners, then transforms and
// geometry, then post-render listeners (which may call readFrame()).
//
// GL: the scene can be made, filled and updated without a context; the first
// drawing creates its GL objects, and every drawing needs the context current.
// Loop thread only. Listeners may disconnect themselves while being called.
class Scene final : public Node, public Layer3D {
public:
    struct Config {
        int updatesPerSecond = 30;
        int maxCatchUpUpdates = 4;
        int antialias = 8;  // requested samples; clamped to what the device offers
        glm::vec3 clearColor{250.0f / 255.0f, 216.0f / 255.0f, 233.0f / 255.0f};
        glm::vec3 ambient{0.4f, 0.4f, 0.4f};
    };

    explicit Scene(Config config);
    Scene() : Scene(Config{}) {}
    ~Scene() override;

    // --- layer for the host ---
    void advanceTo(double nowMs) override;
    bool drawIfNeeded() override;
    unsigned colorTexture() const override;
    RectI viewport() const override { return viewport_; }
    bool visible() const override { return Node::visible(); }

    void setViewport(RectI viewport);
    glm::vec3 clearColor() const { return config_.clearColor; }
    void setClearColor(glm::vec3 rgb) { config_.clearColor = rgb; }
    glm::vec3 ambient() const { return config_.ambient; }
    // Samples after clamping to the device; known after the first drawing.
    int samples() const;

    // The camera draws the scene whether or not it is in the tree; what hangs on
    // it is drawn only once it is added to the scene.
    const std::shared_ptr<Camera>& camera() const { return camera_; }
    void setCamera(std::shared_ptr<Camera> camera);

    void registerReader(std::shared_ptr<const ModelReader> reader) { reader_ = std::move(reader); }
    const ModelReader* reader() const { return reader_.get(); }
    // Parses with the registered reader; null (and why) without one or for a bad file.
    std::shared_ptr<Node> parseModel(std::span<const std::uint8_t> bytes, const std::string& rootName,
                                     std::string* error = nullptr) const;

    Connection onUpdate(std::function<void()> listener) { return update_.connect(std::move(listener)); }
    Connection onRender(std::function<void()> listener) { return render_.connect(std::move(listener)); }
    Connection onPostRender(std::function<void()> listener) { return postRender_.connect(std::move(listener)); }

    // --- pointer, sampled once per update ---
    // Where each update reads the pointer (design units): a callable that
    // holds what it reads weakly and answers nothing once that is gone, so the
    // scene never keeps a display object alive or reads one that died. Without
    // a source, or while it answers nothing, the pointer is up and still.
    using PointerSource = std::function<std::optional<PointerSample>()>;
    void setPointerSource(PointerSource source);
    const PointerState& pointer() const { return pointer_; }

    // --- deterministic stepping ---
    // One fixed update now.
    void tick();
    // Draws now even without an update (tests, snapshots); context must be current.
    void draw();
    // At the next drawing, before it: the GL copies of everything under `part`
    // (a part about to enter the scene) are made and drawn once out of sight, so
    // that its first visible drawing costs what any other does.
    void prepare(const std::shared_ptr<Node>& part);
    // Updates run since the last drawing.
    int pendingUpdates() const { return updatesSinceDraw_; }
    // The last drawn frame: viewport size, RGBA8, top row first, opaque, the 3D
    // image only. Empty before the first drawing. Context must be current.
    Image readFrame() const;

    // Every node of the scene stops where it is / plays its current label on in a loop.
    void stopAll();
    void resumeAll();

private:
    struct Gpu;
    void samplePointer();

    Config config_;
    RectI viewport_{0, 0, 1, 1};
    std::shared_ptr<Camera> camera_;
    std::shared_ptr<const ModelReader> reader_;
    Signal<> update_;
    Signal<> render_;
    Signal<> postRender_;
    PointerSource pointerSource_;
    std::optional<PointerSample> lastSample_;
    PointerState pointer_;
    std::optional<double> nextUpdateAt_;
    int updatesSinceDraw_ = 0;
    std::unique_ptr<Gpu> gpu_;
    std::vector<std::weak_ptr<Node>> toPrepare_;
};

}  // namespace rt
