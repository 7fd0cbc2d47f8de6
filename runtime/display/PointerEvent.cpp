/*
 * Converts the stored stage position into a given object's own space.
 */
#include "runtime/display/PointerEvent.h"

#include "runtime/display/DisplayObject.h"

namespace rt {

Point PointerEvent::localTo(const DisplayObject& object) const { return object.globalToLocal(stage_); }

}  // namespace rt
