/*
 * Animates an object's scale as a damped spring, one step per enterFrame, with state private to
 * each call that the listener keeps alive.
 */
#include "app/ambrook/effect/ScaleSpring.h"

#include "runtime/core/Signal.h"
#include "runtime/display/DisplayObject.h"

#include <cmath>
#include <memory>

namespace tovira {

void ScaleSpring::scaleSpring(rt::DisplayObject& object)
{
    object.setScaleX(0.5);
    object.setScaleY(0.5);
    struct State {
        double speed = 0;
        rt::Connection frame;
    };
    auto state = std::make_shared<State>();
    rt::DisplayObject* self = &object;  // the listener belongs to the object, so the object outlives every call
    state->frame = object.on("enterFrame", [self, state](rt::Event&) {
        const double d = 1 - self->scaleX();
        if (std::abs(d) <= kStopDistance) {
            self->setScaleX(1);
            self->setScaleY(1);
            state->speed = 0;
            state->frame.disconnect();
            return;
        }
        // From 0.5 the first speed is (0 + 0.5 x 0.4) x 0.8 = 0.16, giving 0.66; then 0.8968, then
        // about 1.119, an overshoot that pulls back.
        state->speed = (state->speed + d * kSpring) * kFriction;
        self->setScaleX(self->scaleX() + state->speed);
        self->setScaleY(self->scaleY() + state->speed);
    });
}

}  // namespace tovira
