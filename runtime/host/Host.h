#pragma once

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/gpu/Compositor.h"
#include "runtime/gpu/GlContext.h"
#include "runtime/gpu/Layer3D.h"

#include <memory>

namespace rt {

class Stage;

// What the application runs on: one loop, one stage, one GL context, one clock.
// The application never knows whether a window or the headless host runs it.
//
// Each display frame (60 a second) runs, in order: input, due timers, posted
// completions, frame callbacks and the stage's enterFrame, the 3D layer's fixed
// updates and drawing, the stage's rendering and the composition of the screen.
//
// Threads: the loop thread only (workers use loop().post()).
// Lifetime: objects made by the application that hold GL objects or listen on
// the stage are released before the host; the host releases the 3D layer and
// its own GL objects with its context current.
class Host {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host();

    Loop& loop() { return *loop_; }
    Clock& clock() { return *clock_; }
    Stage& stage() { return *stage_; }
    const std::shared_ptr<Stage>& stagePtr() const { return stage_; }
    GlContext& gl() { return *gl_; }

    // The 3D image under the stage; null for none.
    void setLayer3D(std::shared_ptr<Layer3D> layer);
    const std::shared_ptr<Layer3D>& layer3D() const { return layer3D_; }

    int screenWidth() const { return compositor_->screenWidth(); }
    int screenHeight() const { return compositor_->screenHeight(); }

protected:
    Host(std::unique_ptr<Clock> clock, std::unique_ptr<GlContext> gl, CompositeTarget target, int widthPx,
         int heightPx);

    void setScreenSize(int widthPx, int heightPx);

    // Everything of a display frame after input. With `alwaysCompose` false the
    // screen is put together only when something on it may have changed.
    // Returns true when the screen was composed.
    bool runFrameAfterInput(bool alwaysCompose);
    // Composes the current state at once (for a screenshot).
    void composeNow();

    Compositor& compositor() { return *compositor_; }

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Loop> loop_;
    std::unique_ptr<GlContext> gl_;
    std::unique_ptr<Compositor> compositor_;
    std::shared_ptr<Stage> stage_;
    std::shared_ptr<Layer3D> layer3D_;
    bool screenDirty_ = true;
    std::uint32_t lastColor_ = 0;
};

}  // namespace rt
