/*
 * Hands dragging over to the stage, which keeps the single drag and moves the sprite; off a stage,
 * starting is logged and stopping does nothing.
 */
#include "runtime/display/Sprite.h"

#include "runtime/core/Log.h"
#include "runtime/display/Stage.h"

namespace rt {

void Sprite::startDrag(LockCenter lockCenter, std::optional<Rect> bounds)
{
    Stage* s = stage();
    if (!s) {
        Log::write("Sprite::startDrag(): the sprite is not on a stage; ignored");
        return;
    }
    s->beginDrag(*this, lockCenter == LockCenter::Yes, bounds);
}

void Sprite::stopDrag()
{
    if (Stage* s = stage())
        s->endDrag(*this);
}

}  // namespace rt
