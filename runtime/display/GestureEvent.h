#pragma once

#include "runtime/core/Event.h"
#include "runtime/display/Geometry.h"

namespace rt {

// gestureZoom (scaleX/scaleY: the change since the last event, 1 = none) and
// gestureRotate (rotation: degrees since the last event). Both bubble from the
// object under the gesture centre.
class GestureEvent : public Event {
public:
    GestureEvent(std::string type, Point stagePoint, Point localPoint, double scaleX, double scaleY, double rotation)
        : Event(std::move(type), Bubbles::Yes), stage_(stagePoint), local_(localPoint), scaleX_(scaleX),
          scaleY_(scaleY), rotation_(rotation) {}

    double stageX() const { return stage_.x; }
    double stageY() const { return stage_.y; }
    double localX() const { return local_.x; }
    double localY() const { return local_.y; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double rotation() const { return rotation_; }

private:
    Point stage_;
    Point local_;
    double scaleX_;
    double scaleY_;
    double rotation_;
};

}  // namespace rt
