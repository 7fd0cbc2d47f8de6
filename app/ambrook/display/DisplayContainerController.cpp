/*
 * Removes a range of children by index, testing against the current child count because it shrinks
 * during the loop.
 */
#include "app/ambrook/display/DisplayContainerController.h"

#include "runtime/display/DisplayObjectContainer.h"

namespace tovira {

void DisplayContainerController::clearDisplayContainer(rt::DisplayObjectContainer& container, int from, int to)
{
    for (int i = from; i >= to; --i) {
        if (i >= 0 && i < container.numChildren())
            container.removeChildAt(i);
    }
}

}  // namespace tovira
