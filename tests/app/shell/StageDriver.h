#pragma once

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Stage.h"

#include <memory>

namespace tovira::testing {

// A stage with a manual clock, stepped one display frame at a time the way the
// hosts do (timers, posted work, enterFrame), without a GL context.
class StageDriver {
public:
    explicit StageDriver(int widthPx = 640, int heightPx = 960)
        : loop(clock), stage(std::make_shared<rt::Stage>(loop))
    {
        stage->setScreenSize(widthPx, heightPx);
    }

    void frame()
    {
        // From the frame count, so whole seconds land on whole milliseconds.
        clock.set(static_cast<double>(++frameCount) * 1000.0 / 60);
        loop.runDueTimers();
        loop.runPosted();
        loop.runFrameCallbacks();
        stage->dispatchEnterFrame();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // Pointer input in stage units (the screen is at scale 1 by default).
    void press(double x, double y) { stage->handlePointerDown(x, y); }
    void move(double x, double y) { stage->handlePointerMove(x, y); }
    void release(double x, double y) { stage->handlePointerUp(x, y); }

    std::uint64_t frameCount = 0;
    rt::ManualClock clock;
    rt::Loop loop;
    std::shared_ptr<rt::Stage> stage;
};

}  // namespace tovira::testing
