/*
 * Runs a fixed-step clock over the node tree and turns the result into frames. advanceTo() runs
 * the updates that are due through tick(), which samples the pointer, advances the nodes and
 * counts the update. drawIfNeeded() draws only when that count is not zero, and draw() sets it
 * back. The renderer is made in the first draw(), so samples(), colorTexture() and readFrame()
 * answer 0 or an empty image before it.
 */
#include "runtime/scene3d/Scene.h"

#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/ModelReader.h"
#include "runtime/scene3d/SceneRenderer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace rt {

struct Scene::Gpu {
    explicit Gpu(int samples) : renderer(samples) {}
    SceneRenderer renderer;
};

Scene::Scene(Config config)
    : Node("scene"), config_(config), camera_(std::make_shared<Camera>("cam", 30.0f, 0.01f, 10000.0f))
{
    if (config_.updatesPerSecond <= 0)
        throw std::invalid_argument("Scene::Scene(): updatesPerSecond must be positive");
}

Scene::~Scene() = default;

void Scene::setViewport(RectI viewport)
{
    viewport_ = viewport;
}

int Scene::samples() const
{
    return gpu_ ? gpu_->renderer.samples() : 0;
}

unsigned Scene::colorTexture() const
{
    return gpu_ ? gpu_->renderer.colorTexture() : 0;
}

void Scene::setCamera(std::shared_ptr<Camera> camera)
{
    if (!camera)
        throw std::invalid_argument("Scene::setCamera(): null camera");
    camera_ = std::move(camera);
}

std::shared_ptr<Node> Scene::parseModel(std::span<const std::uint8_t> bytes, const std::string& rootName,
                                        std::string* error) const
{
    if (!reader_) {
        if (error)
            *error = "no model reader is registered with the scene";
        return nullptr;
    }
    return reader_->parse(bytes, rootName, error);
}

void Scene::setPointerSource(PointerSource source)
{
    // Without this, the first sample of the new source would be compared with the last one of the
    // old and yield a false movement.
    lastSample_.reset();
    pointerSource_ = std::move(source);
}

void Scene::advanceTo(double nowMs)
{
    const double interval = 1000.0 / config_.updatesPerSecond;
    if (!nextUpdateAt_)
        nextUpdateAt_ = nowMs;
    int ran = 0;
    // At 30 updates a second the interval is 33.3 ms. After a stall of 1000 ms, four updates move
    // the due time by 133 ms, and the rest is dropped below.
    while (nowMs >= *nextUpdateAt_ && ran < config_.maxCatchUpUpdates) {
        tick();
        ++ran;
        *nextUpdateAt_ += interval;
    }
    // Still behind after the catch-up: drop the missed updates.
    if (nowMs >= *nextUpdateAt_)
        nextUpdateAt_ = nowMs + interval;
}

void Scene::samplePointer()
{
    const std::optional<PointerSample> sample = pointerSource_ ? pointerSource_() : std::nullopt;
    if (!sample) {
        pointer_.hit = pointer_.down = false;
        pointer_.dx = pointer_.dy = 0;
        lastSample_.reset();
        return;
    }
    const PointerSample now = *sample;
    // With no earlier sample the current one stands in, so the movement is 0 and a pointer that is
    // already down is no hit.
    const PointerSample before = lastSample_.value_or(now);
    pointer_.x = now.x;
    pointer_.y = now.y;
    pointer_.hit = now.down && (!before.down || now.presses != before.presses);
    pointer_.down = now.down;
    pointer_.dx = pointer_.hit ? 0 : now.x - before.x;
    pointer_.dy = pointer_.hit ? 0 : now.y - before.y;
    lastSample_ = now;
}

void Scene::tick()
{
    samplePointer();
    // Strong references keep every node alive while listeners change the tree;
    // a node nobody shares (a scene on the stack) is referenced without owning.
    std::vector<std::shared_ptr<Node>> nodes;
    auto hold = [&](Node& node) {
        auto strong = node.weak_from_this().lock();
        nodes.push_back(strong ? std::move(strong) : std::shared_ptr<Node>(std::shared_ptr<Node>(), &node));
    };
    visit(hold);
    // A camera in the tree was reached by the visit above; a second visit would advance it twice
    // per update.
    if (camera_ && camera_->parent() == nullptr)
        camera_->visit(hold);
    // Completion is announced only after the held nodes have advanced, so listeners see them on
    // the same frame.
    std::vector<Node*> completed;
    for (const auto& node : nodes)
        if (node->advanceFrame())
            completed.push_back(node.get());
    for (Node* node : completed)
        node->notifyComplete();
    ++updatesSinceDraw_;
    update_.emit();
}

bool Scene::drawIfNeeded()
{
    if (updatesSinceDraw_ == 0)
        return false;
    draw();
    return true;
}

void Scene::draw()
{
    // Reset before the listeners run, so an update that one of them triggers counts towards the
    // next drawing.
    updatesSinceDraw_ = 0;
    render_.emit();
    if (!gpu_)
        gpu_ = std::make_unique<Gpu>(config_.antialias);
    if (viewport_.height > 0)
        camera_->setAspect(static_cast<float>(std::max(1, viewport_.width)) / static_cast<float>(viewport_.height));
    // The list is emptied first, and a part that died in the meantime is skipped.
    for (const auto& weak : std::exchange(toPrepare_, {}))
        if (auto part = weak.lock())
            gpu_->renderer.prepare(*part, *camera_, config_.ambient);
    gpu_->renderer.draw(*this, *camera_, viewport_, config_.clearColor, config_.ambient);
    postRender_.emit();
}

void Scene::prepare(const std::shared_ptr<Node>& part)
{
    if (part)
        toPrepare_.push_back(part);
}

Image Scene::readFrame() const
{
    return gpu_ ? gpu_->renderer.readFrame() : Image{};
}

void Scene::stopAll()
{
    stop();
    if (camera_ && camera_->parent() == nullptr)
        camera_->stop();
}

void Scene::resumeAll()
{
    play(PlayMode::Loop);
    if (camera_ && camera_->parent() == nullptr)
        camera_->play(PlayMode::Loop);
}

}  // namespace rt
