#pragma once

#include "runtime/core/Event.h"
#include "runtime/display/Geometry.h"

namespace rt {

class DisplayObject;

// mouseDown, mouseUp, mouseMove, click (bubbling) and rollOut (not bubbling).
// Positions are design units: on the stage and in the target's own space;
// localTo() gives the position in any other object's space (the current
// target's, for a listener up the chain).
class PointerEvent : public Event {
public:
    PointerEvent(std::string type, Bubbles bubbles, Point stagePoint, Point localPoint)
        : Event(std::move(type), bubbles), stage_(stagePoint), local_(localPoint) {}

    double stageX() const { return stage_.x; }
    double stageY() const { return stage_.y; }
    double localX() const { return local_.x; }
    double localY() const { return local_.y; }
    Point localTo(const DisplayObject& object) const;

private:
    Point stage_;
    Point local_;
};

}  // namespace rt
