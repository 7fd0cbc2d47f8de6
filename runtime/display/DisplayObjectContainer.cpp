/*
 * Keeps an ordered list of shared children and holds each child's parent pointer, stage notices
 * and redraw requests in step with it. A child coming from another parent first leaves through
 * that parent's removeChild, so its departure is complete before it is inserted here; a move
 * within one container only reorders the list and sends no events. Around each change of stage,
 * onStageChanged runs before the event is dispatched, because listeners may alter the tree. Hit
 * testing reads the same list from its end, so the topmost child gets the first chance.
 */
#include "runtime/display/DisplayObjectContainer.h"

#include "runtime/display/Stage.h"

#include <stdexcept>
#include <string>

namespace rt {

namespace {

// Goes depth first, the object before its children. The count is read again on each pass, so the
// index stays in range when a listener shortens the list.
void announceStage(DisplayObject& object, const char* type)
{
    Event e(type);
    object.dispatchEvent(e);
    if (auto* c = dynamic_cast<DisplayObjectContainer*>(&object)) {
        // Children are taken one by one while a listener may change the list.
        for (int i = 0; i < c->numChildren(); ++i) {
            // The shared pointer keeps the child alive while its own listeners run, even if one of
            // them removes it.
            auto child = c->sharedChildAt(i);
            announceStage(*child, type);
        }
    }
}

}  // namespace

DisplayObjectContainer::DisplayObjectContainer() = default;

DisplayObjectContainer::~DisplayObjectContainer()
{
    // Children may live on through other shared pointers, so their link to this object is cleared.
    // No events are sent here.
    for (auto& c : children_)
        c->setParent(nullptr);
}

// Runs before anything is changed, so a refused child leaves both trees as they were. The null
// test comes first because later tests dereference the child.
void DisplayObjectContainer::checkCanAdopt(const DisplayObject* child, const char* call) const
{
    if (!child)
        throw std::invalid_argument(std::string(call) + ": child is null");
    if (child == this)
        throw std::invalid_argument(std::string(call) + ": an object cannot be its own child");
    // Adopting an ancestor would close a loop in the parent chain, and the walk in contains()
    // would not end. If A holds B, B.addChildAt(A) asks A.contains(B), which is true.
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(child); c && c->contains(this))
        throw std::invalid_argument(std::string(call) + ": the child is an ancestor of this container");
    if (child->stageSelf())
        throw std::invalid_argument(std::string(call) + ": the stage cannot be a child");
}

DisplayObject* DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> child, int index)
{
    checkCanAdopt(child.get(), "DisplayObjectContainer::addChildAt()");
    DisplayObject* raw = child.get();
    // A move within the list leaves the count as it is, so index names the final place: with three
    // children 0..2 is allowed, and 3 is not.
    if (raw->parent_ == this) {
        const int from = indexOf(raw);
        if (index < 0 || index >= numChildren())
            throw std::out_of_range("DisplayObjectContainer::addChildAt(): index " + std::to_string(index) +
                                    " outside 0.." + std::to_string(numChildren() - 1));
        children_.erase(children_.begin() + from);
        children_.insert(children_.begin() + index, std::move(child));
        invalidate();
        return raw;
    }
    // Tested before the object leaves its old parent, so a bad index costs it nothing. Here
    // numChildren() is valid and appends.
    if (index < 0 || index > numChildren())
        throw std::out_of_range("DisplayObjectContainer::addChildAt(): index " + std::to_string(index) +
                                " outside 0.." + std::to_string(numChildren()));
    // The list takes over child below; this second reference keeps raw valid until the return,
    // even if a listener removes the object again.
    auto keep = child;
    // Leaving the old parent announces the departure from its stage, so the
    // object arrives here from no stage at all.
    if (raw->parent_)
        raw->parent_->removeChild(raw);
    children_.insert(children_.begin() + index, std::move(child));
    raw->setParent(this);
    invalidate();
    // Without a stage no notice is sent now; it follows when an ancestor joins one, since
    // announceStage descends the whole subtree.
    if (Stage* after = raw->stage()) {
        raw->onStageChanged(after);
        announceStage(*raw, "addedToStage");
    }
    return raw;
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(DisplayObject* child)
{
    const int i = indexOf(child);
    if (i < 0)
        throw std::invalid_argument("DisplayObjectContainer::removeChild(): not a child of this container");
    return removeChildAt(i);
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index)
{
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("DisplayObjectContainer::removeChildAt(): index " + std::to_string(index) +
                                " outside 0.." + std::to_string(numChildren() - 1));
    invalidate();
    Stage* before = stage();
    // This copy keeps the object alive through the erase and becomes the caller's reference.
    std::shared_ptr<DisplayObject> child = children_[static_cast<std::size_t>(index)];
    children_.erase(children_.begin() + index);
    child->setParent(nullptr);
    if (before) {
        // Listeners hear of the removal last, when the child already has no parent and the stage
        // has been told to forget it.
        before->forgetObject(*child);
        child->onStageChanged(nullptr);
        announceStage(*child, "removedFromStage");
    }
    return child;
}

void DisplayObjectContainer::removeChildren()
{
    while (!children_.empty())
        removeChildAt(numChildren() - 1);
}

DisplayObject* DisplayObjectContainer::childAt(int index) const
{
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("DisplayObjectContainer::childAt(): index " + std::to_string(index) + " outside 0.." +
                                std::to_string(numChildren() - 1));
    return children_[static_cast<std::size_t>(index)].get();
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::sharedChildAt(int index) const
{
    // Called for its range check alone; the result is not needed.
    childAt(index);
    return children_[static_cast<std::size_t>(index)];
}

int DisplayObjectContainer::indexOf(const DisplayObject* child) const
{
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index)
{
    const int from = indexOf(child);
    if (from < 0)
        throw std::invalid_argument("DisplayObjectContainer::setChildIndex(): not a child of this container");
    if (index < 0 || index >= numChildren())
        throw std::out_of_range("DisplayObjectContainer::setChildIndex(): index " + std::to_string(index) +
                                " outside 0.." + std::to_string(numChildren() - 1));
    // Holds the object across the erase. Moving A to index 2 in A, B, C leaves B, C and then gives
    // B, C, A.
    auto keep = children_[static_cast<std::size_t>(from)];
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, std::move(keep));
    invalidate();
}

DisplayObject* DisplayObjectContainer::getChildByName(std::string_view name) const
{
    for (const auto& c : children_)
        if (c->name() == name)
            return c.get();
    return nullptr;
}

bool DisplayObjectContainer::contains(const DisplayObject* object) const
{
    // Climbs from the object to the root, so the cost is its depth, and null gives false.
    for (const DisplayObject* o = object; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

Rect DisplayObjectContainer::localBounds() const
{
    if (scrollRect())
        return *scrollRect();
    Rect r = contentBounds();
    for (const auto& c : children_) {
        Rect cb = c->localBounds();
        Matrix m = c->transform();
        // A container with a scroll rectangle reports that rectangle as its bounds. The shift puts
        // its corner at the child's origin: a corner at (30, 10) goes to (0, 0) before the child's
        // transform applies.
        if (const auto& sr = c->scrollRect())
            m = m * Matrix::translation(-sr->x, -sr->y);
        if (cb.width == 0 && cb.height == 0)
            continue;  // nothing drawn: no extent to add
        r = r.united(m.mapRect(cb));
    }
    return r;
}

bool DisplayObjectContainer::hitContent(Point local) const
{
    (void)local;
    return false;
}

DisplayObject::Hit DisplayObjectContainer::findTarget(Point local)
{
    if (!mouseChildren_) {
        // The children's drawing is this object's own.
        bool any = hitArea_ ? hitArea_->contains(local) : false;
        // One hit is enough, since the target is this container whichever child was struck. With a
        // hit area set the children are not tested.
        for (int i = numChildren() - 1; !any && !hitArea_ && i >= 0; --i) {
            const DisplayObject& c = *children_[static_cast<std::size_t>(i)];
            if (!c.visible())
                continue;
            if (auto p = childPointFromParent(c, local); p && c.geometricHit(*p, Hidden::Skip))
                any = true;
        }
        if (!any)
            any = hitContent(local);
        // An empty result lets the parent's loop go on to the objects beneath.
        if (!any || !mouseEnabled())
            return {};
        return {true, this};
    }
    for (int i = numChildren() - 1; i >= 0; --i) {
        auto c = children_[static_cast<std::size_t>(i)];
        if (!c->visible())
            continue;
        auto p = childPointFromParent(*c, local);
        if (!p)
            continue;
        const Hit h = c->findTarget(*p);
        if (h.target)
            return h;
        // The child was struck but offers no target, so this container takes the hit. If it
        // cannot, the search goes on to lower children.
        if (h.hit && !hitArea_ && mouseEnabled())
            return {true, this};
    }
    // Tried last, because the container's own content is painted beneath its children.
    const bool own = hitArea_ ? hitArea_->contains(local) : hitContent(local);
    if (own && mouseEnabled())
        return {true, this};
    return {};
}

void DisplayObjectContainer::onStageChanged(Stage* stage)
{
    // One call on a moved object passes down through nested containers before the first stage
    // event goes out.
    for (auto& c : children_)
        c->onStageChanged(stage);
}

}  // namespace rt
