#pragma once

#include "runtime/core/Signal.h"

#include <set>
#include <string>
#include <utility>

namespace tovira {

// Keeps the current motion's companion model (Array_char under the motion code
// + "_v") in step with the animation clock (mesh of App) on every drawn frame,
// before the scene's objects are drawn: the frame's entry of the motion
// configuration gives each listed material the texture layer of its paired
// picture material (pairs up to the shorter list; a name the companion lacks
// is skipped with one TRACE line per motion and frame), the companion goes to
// the clock's frame and stops there, and while touch rotation is off the
// camera takes the world transform of the companion's "cam_1". Does nothing
// while motionSynchroEnabled of App is off.
//
// Made once; lives for the run. Loop thread only.
class MotionUtils {
public:
    MotionUtils();
    MotionUtils(const MotionUtils&) = delete;
    MotionUtils& operator=(const MotionUtils&) = delete;

    // One drawn frame; the scene's render listener calls it.
    void sync();

private:
    void applyEffects(const std::string& motion, int frame);

    std::set<std::pair<std::string, int>> traced_;
    rt::ScopedConnection render_;
};

}  // namespace tovira
