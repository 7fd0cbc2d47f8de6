/*
 * Runs one display frame for an application: the loop's work first, then the 3D layer and the
 * stage, and last the composition of both on the screen. runFrameAfterInput() gathers the reasons
 * to compose (new stage pixels, 3D drawing, another stage colour, a dirty flag) and returns early
 * when there is none. setLayer3D() and setScreenSize() raise that flag, and the next composed
 * frame lowers it.
 */
#include "runtime/host/Host.h"

#include "runtime/core/Guarded.h"
#include "runtime/display/Stage.h"

namespace rt {

// loop_ is built from the clock, so clock_ has to stay declared before loop_.
Host::Host(std::unique_ptr<Clock> clock, std::unique_ptr<GlContext> gl, CompositeTarget target, int widthPx,
           int heightPx)
    : clock_(std::move(clock)),
      loop_(std::make_unique<Loop>(*clock_)),
      gl_(std::move(gl)),
      compositor_(std::make_unique<Compositor>(target))
{
    stage_ = std::make_shared<Stage>(*loop_);
    setScreenSize(widthPx, heightPx);
}

Host::~Host()
{
    // GL objects of the 3D layer and the compositor belong to this context.
    gl_->makeCurrent();
    stage_.reset();
    layer3D_.reset();
    compositor_.reset();
}

void Host::setLayer3D(std::shared_ptr<Layer3D> layer)
{
    layer3D_ = std::move(layer);
    screenDirty_ = true;
}

void Host::setScreenSize(int widthPx, int heightPx)
{
    compositor_->setScreenSize(widthPx, heightPx);
    stage_->setScreenSize(widthPx, heightPx);
    screenDirty_ = true;
}

bool Host::runFrameAfterInput(bool alwaysCompose)
{
    loop_->runDueTimers();
    loop_->runPosted();
    loop_->runFrameCallbacks();
    runGuarded("frame: an enter-frame listener", [&] { stage_->dispatchEnterFrame(); });

    gl_->makeCurrent();
    bool drew3D = false;
    // Held for the frame: a listener may replace the layer while it draws.
    if (std::shared_ptr<Layer3D> layer = layer3D_) {
        runGuarded("frame: the 3D layer", [&] {
            layer->advanceTo(loop_->now());
            drew3D = layer->drawIfNeeded();
        });
    }

    const bool changed2D = stage_->render();
    const bool colorChanged = stage_->color() != lastColor_;
    if (!(alwaysCompose || changed2D || drew3D || colorChanged || screenDirty_))
        return false;
    lastColor_ = stage_->color();
    const Layer2DPixels pixels{stage_->layerPixels(), stage_->layerStride(), stage_->layerWidth(),
                               stage_->layerHeight()};
    // The last argument is false when only the 3D image or the colour changed: the stage's pixels
    // are then the same as last time.
    compositor_->compose(lastColor_, layer3D_.get(), pixels, changed2D || screenDirty_);
    screenDirty_ = false;
    return true;
}

void Host::composeNow()
{
    gl_->makeCurrent();
    // No timer runs and the 3D layer is not advanced, so the picture shows the present moment.
    stage_->render();
    lastColor_ = stage_->color();
    const Layer2DPixels pixels{stage_->layerPixels(), stage_->layerStride(), stage_->layerWidth(),
                               stage_->layerHeight()};
    compositor_->compose(lastColor_, layer3D_.get(), pixels, true);
}

}  // namespace rt
