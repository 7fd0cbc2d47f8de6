#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/display/HitArea.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace rt {

// A display object with children, drawn in index order (later is above).
// Misuse (adding an ancestor, a bad index) throws std::invalid_argument /
// std::out_of_range with a message naming the call.
// Children join a stage's tree together with their container: each object
// that joins hears "addedToStage", each that leaves "removedFromStage".
class DisplayObjectContainer : public DisplayObject {
public:
    DisplayObjectContainer();
    ~DisplayObjectContainer() override;

    // Adds on top; a child already here moves to the top. Returns the child.
    template <class T>
    T* addChild(std::shared_ptr<T> child)
    {
        T* raw = child.get();
        addChildAt(std::move(child), numChildren() - (raw && raw->parent() == this ? 1 : 0));
        return raw;
    }
    // Inserts at index (0 = bottom; numChildren() = top).
    DisplayObject* addChildAt(std::shared_ptr<DisplayObject> child, int index);
    std::shared_ptr<DisplayObject> removeChild(DisplayObject* child);
    std::shared_ptr<DisplayObject> removeChildAt(int index);
    void removeChildren();

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject* childAt(int index) const;
    std::shared_ptr<DisplayObject> sharedChildAt(int index) const;
    int indexOf(const DisplayObject* child) const;  // -1 when not a child
    void setChildIndex(DisplayObject* child, int index);
    // The first child with that name, or null.
    DisplayObject* getChildByName(std::string_view name) const;
    template <class T>
    T* child(std::string_view name) const
    {
        return dynamic_cast<T*>(getChildByName(name));
    }
    // True for this object itself and every descendant.
    bool contains(const DisplayObject* object) const;

    bool mouseChildren() const { return mouseChildren_; }
    void setMouseChildren(bool v) { mouseChildren_ = v; }
    // Replaces the drawn content as this object's own hit region.
    const std::optional<HitArea>& hitArea() const { return hitArea_; }
    void setHitArea(std::optional<HitArea> area) { hitArea_ = area; }

    Rect localBounds() const override;
    Hit findTarget(Point local) override;

protected:
    bool interactive() const override { return true; }
    bool hitContent(Point local) const override;
    void onStageChanged(Stage* stage) override;

private:
    void checkCanAdopt(const DisplayObject* child, const char* call) const;

    std::vector<std::shared_ptr<DisplayObject>> children_;
    bool mouseChildren_ = true;
    std::optional<HitArea> hitArea_;
};

}  // namespace rt
