#pragma once

#include "runtime/core/EventDispatcher.h"
#include "runtime/display/GlowFilter.h"
#include "runtime/display/Matrix.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObjectContainer;
class Stage;

enum class BlendMode { Normal, Layer, Erase };

// A node of the 2D display list. Its parent owns it (shared_ptr); the parent
// pointer is a raw back-pointer, valid while the object is a child.
// Coordinates are design units; the transform is translate(x, y) * rotate *
// scale, rotation in degrees clockwise (y points down).
// Every change that alters pixels tells the stage, which repaints only then.
// Threads: the loop thread only.
class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    void setScaleX(double v);
    void setScaleY(double v);
    double rotation() const { return rotation_; }
    void setRotation(double degrees);  // kept in -180..180
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool visible() const { return visible_; }
    void setVisible(bool v);
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    bool mouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool v) { mouseEnabled_ = v; }
    BlendMode blendMode() const { return blendMode_; }
    void setBlendMode(BlendMode m);
    const std::vector<GlowFilter>& filters() const { return filters_; }
    void setFilters(std::vector<GlowFilter> f);
    const std::optional<Rect>& scrollRect() const { return scrollRect_; }
    void setScrollRect(std::optional<Rect> r);
    // A hint only: rendering caches what it can anyway.
    bool cacheAsBitmap() const { return cacheAsBitmap_; }
    void setCacheAsBitmap(bool v) { cacheAsBitmap_ = v; }

    DisplayObjectContainer* parent() const { return parent_; }
    // The stage this object is shown on, or null when it is not on one.
    Stage* stage() const;
    // The topmost ancestor (this object when it has no parent).
    const DisplayObject& root() const;

    // Local space -> parent space.
    Matrix transform() const;
    void setTransform(const Matrix& m);  // decomposes into x, y, scale, rotation
    // Local space -> the root's space (stage design units when on the stage).
    Matrix concatenatedMatrix() const;
    Point localToGlobal(Point p) const;
    Point globalToLocal(Point p) const;

    // Drawn extent in local space, children and strokes included, filters not.
    virtual Rect localBounds() const;
    // The same extent seen from another object's space (null: the root's).
    Rect getBounds(const DisplayObject* space) const;
    // Size in the parent's space, after scale and rotation.
    double width() const;
    double height() const;
    // Rescale so the size in the parent's space becomes w (h).
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // The pointer's position in this object's space (design units).
    double mouseX() const;
    double mouseY() const;

    // Whether the point (in the root's space) is over the drawn content, with the
    // same geometry as pointer hit testing; visibility and mouse flags ignored.
    bool hitTestPoint(double x, double y) const;

    struct Hit {
        bool hit = false;
        DisplayObject* target = nullptr;
    };
    // Pointer hit testing at a point in local space: the deepest interactive
    // object that takes it (null target: content was hit but this kind of
    // object is never a target itself, so its parent takes it).
    virtual Hit findTarget(Point local);

    // Renderer interface: draws this object's own content (not its children) in
    // local space with the given opacity.
    virtual void paintContent(cairo_t* cr, double alpha) const;
    // Whether pixels changed without going through a setter (bitmap contents).
    virtual bool contentChangedSinceRender() const { return false; }
    virtual void markRendered() const {}

    // Tells the stage that pixels changed.
    void invalidate() const;

protected:
    // The geometric test of the own content, in local space.
    virtual bool hitContent(Point local) const;
    // Containers, clips, text fields and the stage can be pointer targets;
    // shapes and bitmaps pass the hit to their parent.
    virtual bool interactive() const { return false; }
    // Own content's extent, without children.
    virtual Rect contentBounds() const { return {}; }

    EventDispatcher* bubbleParent() const override;
    std::shared_ptr<const void> retainForDispatch() const override;

    // Called by containers when this object joins or leaves a stage's tree.
    virtual void onStageChanged(Stage* /*stage*/) {}
    // The stage itself answers with itself.
    virtual Stage* stageSelf() const { return nullptr; }

private:
    friend class DisplayObjectContainer;
    friend class Stage;

    enum class Hidden { Count, Skip };
    // Whether the point is over this object's drawing or its descendants'.
    bool geometricHit(Point local, Hidden hidden) const;
    void setParent(DisplayObjectContainer* parent);

    double x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true;
    bool mouseEnabled_ = true;
    bool cacheAsBitmap_ = false;
    std::string name_;
    BlendMode blendMode_ = BlendMode::Normal;
    std::vector<GlowFilter> filters_;
    std::optional<Rect> scrollRect_;
    DisplayObjectContainer* parent_ = nullptr;
};

// The point in the child's space for a point in its parent's space, or nothing
// when its scroll rectangle clips the point away.
std::optional<Point> childPointFromParent(const DisplayObject& child, Point parentPoint);

}  // namespace rt
