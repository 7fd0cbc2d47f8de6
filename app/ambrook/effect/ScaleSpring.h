#pragma once

namespace rt {
class DisplayObject;
}

namespace tovira {

// The press feedback of the icon buttons: a spring scale-in from 0.5 to 1.
class ScaleSpring {
public:
    static constexpr double kSpring = 0.4;
    static constexpr double kFriction = 0.8;
    static constexpr double kStopDistance = 0.0009;

    ScaleSpring() = delete;

    // Sets both scales to 0.5 at once, then on every displayed frame (while the
    // object is on the stage): d = 1 - scaleX, speed = (speed + d x 0.4) x 0.8,
    // both scales grow by speed; on the first frame |d| <= 0.0009 both become
    // exactly 1 and the spring stops. A second call while one runs starts a
    // second spring on the object; both act until each has stopped.
    static void scaleSpring(rt::DisplayObject& object);
};

}  // namespace tovira
