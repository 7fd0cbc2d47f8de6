#pragma once

#include "runtime/core/Signal.h"

namespace rt {
struct PointerState;
class Stage;
}  // namespace rt

namespace tovira {

// Turns the camera about the world's vertical axis through the origin when the
// user drags sideways over the upper two thirds of the design area, with a
// glide that dies away: on each update tick a press stops the spin, a held
// pointer's sideways movement feeds it, the camera turns by spin / 5 degrees
// and the spin keeps 95 %. In 2D face mode, while touch rotation is off
// (bodyRotationEnabled of App) or while the pointer is in the bottom third,
// the spin is frozen as it is. A rightward drag swings the avatar's front to
// the right on the screen.
//
// Made once with the stage, whose last-known pointer the scene samples for
// every tick; lives for the run. Loop thread only.
class RotateUtils {
public:
    static constexpr double kDecay = 0.95;
    static constexpr double kDegreesPerUnit = 0.2;

    explicit RotateUtils(const rt::Stage& stage);
    ~RotateUtils();
    RotateUtils(const RotateUtils&) = delete;
    RotateUtils& operator=(const RotateUtils&) = delete;

    // One update tick with the pointer as the scene sampled it; the scene's
    // update listener calls it.
    void tick(const rt::PointerState& pointer);
    double spin() const { return spin_; }

private:
    double spin_ = 0;
    rt::ScopedConnection update_;
};

}  // namespace tovira
