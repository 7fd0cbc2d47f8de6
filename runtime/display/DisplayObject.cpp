/*
 * Places a node of the display tree, measures it and tests points against it. Local positions
 * reach the root through contentMatrix() and concatenatedMatrix(), which combine matrices on the
 * way up; hit tests go down through inverses, one level at a time, in childPointFromParent().
 * Setters here that alter the picture lead to invalidate(), which climbs the parent pointers to
 * the stage and does nothing when there is none.
 */
#include "runtime/display/DisplayObject.h"

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"

#include <cmath>
#include <numbers>

namespace rt {

namespace {

// Local (content) space -> parent space, the scroll rectangle's offset included.
Matrix contentMatrix(const DisplayObject& o)
{
    Matrix m = o.transform();
    if (const auto& sr = o.scrollRect())
        m = m * Matrix::translation(-sr->x, -sr->y);
    return m;
}

}  // namespace

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

void DisplayObject::setX(double v)
{
    if (v != x_) {
        x_ = v;
        invalidate();
    }
}

void DisplayObject::setY(double v)
{
    if (v != y_) {
        y_ = v;
        invalidate();
    }
}

void DisplayObject::setScaleX(double v)
{
    if (v != scaleX_) {
        scaleX_ = v;
        invalidate();
    }
}

void DisplayObject::setScaleY(double v)
{
    if (v != scaleY_) {
        scaleY_ = v;
        invalidate();
    }
}

void DisplayObject::setRotation(double degrees)
{
    double r = std::fmod(degrees, 360.0);
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    // Compared after wrapping, so 270 is kept as -90, and turning from 0 to 360 asks for no
    // repaint.
    if (r != rotation_) {
        rotation_ = r;
        invalidate();
    }
}

void DisplayObject::setAlpha(double v)
{
    if (v != alpha_) {
        alpha_ = v;
        invalidate();
    }
}

void DisplayObject::setVisible(bool v)
{
    if (v != visible_) {
        visible_ = v;
        invalidate();
    }
}

void DisplayObject::setBlendMode(BlendMode m)
{
    if (m != blendMode_) {
        blendMode_ = m;
        invalidate();
    }
}

void DisplayObject::setFilters(std::vector<GlowFilter> f)
{
    if (f != filters_) {
        filters_ = std::move(f);
        invalidate();
    }
}

void DisplayObject::setScrollRect(std::optional<Rect> r)
{
    if (r != scrollRect_) {
        scrollRect_ = r;
        invalidate();
    }
}

Stage* DisplayObject::stage() const
{
    const DisplayObject* top = &root();
    return top->stageSelf();
}

const DisplayObject& DisplayObject::root() const
{
    const DisplayObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return *o;
}

Matrix DisplayObject::transform() const
{
    const double rad = rotation_ * std::numbers::pi / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    return {c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x_, y_};
}

void DisplayObject::setTransform(const Matrix& m)
{
    x_ = m.tx;
    y_ = m.ty;
    scaleX_ = std::hypot(m.a, m.b);
    const double det = m.a * m.d - m.b * m.c;
    // A mirrored matrix puts its sign in scaleY, as scaleX is a length: a = -1, d = 1 gives scaleX
    // 1, scaleY -1 and rotation 180, which is the same flip. Skew does not fit these fields and is
    // lost. With scaleX 0 the division is impossible, so the length of the second axis is used.
    scaleY_ = scaleX_ == 0 ? std::hypot(m.c, m.d) : det / scaleX_;
    rotation_ = std::atan2(m.b, m.a) * 180.0 / std::numbers::pi;
    invalidate();
}

Matrix DisplayObject::concatenatedMatrix() const
{
    Matrix m;
    // Each ancestor's matrix goes on the left, so the node's own is applied first. The loop stops
    // at the node without a parent, whose own transform is left out.
    for (const DisplayObject* o = this; o->parent_; o = o->parent_)
        m = contentMatrix(*o) * m;
    return m;
}

Point DisplayObject::localToGlobal(Point p) const { return concatenatedMatrix().apply(p); }

Point DisplayObject::globalToLocal(Point p) const { return concatenatedMatrix().inverse().apply(p); }

Rect DisplayObject::localBounds() const
{
    // The rectangle is in content coordinates, and contentMatrix() moves its corner to the origin:
    // at x = 100 with a scroll x of 30, unscaled bounds still start at 100.
    if (scrollRect_)
        return *scrollRect_;
    return contentBounds();
}

Rect DisplayObject::getBounds(const DisplayObject* space) const
{
    const Matrix toRoot = concatenatedMatrix();
    const Matrix m = space ? space->concatenatedMatrix().inverse() * toRoot : toRoot;
    const Rect local = localBounds();
    // With no extent the answer is the object's origin in that space, with no size.
    if (local.width == 0 && local.height == 0 && local.x == 0 && local.y == 0)
        return {m.tx, m.ty, 0, 0};
    return m.mapRect(local);
}

double DisplayObject::width() const { return contentMatrix(*this).mapRect(localBounds()).width; }

double DisplayObject::height() const { return contentMatrix(*this).mapRect(localBounds()).height; }

void DisplayObject::setWidth(double w)
{
    const double current = width();
    // Scales by ratio: scaleX 2 at width 50 becomes 4 for width 100. A size of 0 offers no ratio,
    // so the scale stays.
    if (current > 0)
        setScaleX(scaleX_ * w / current);
}

void DisplayObject::setHeight(double h)
{
    const double current = height();
    if (current > 0)
        setScaleY(scaleY_ * h / current);
}

double DisplayObject::mouseX() const
{
    const Stage* s = stage();
    return s ? globalToLocal({s->mouseX(), s->mouseY()}).x : 0;
}

double DisplayObject::mouseY() const
{
    const Stage* s = stage();
    return s ? globalToLocal({s->mouseX(), s->mouseY()}).y : 0;
}

bool DisplayObject::hitTestPoint(double x, double y) const
{
    const Matrix m = concatenatedMatrix();
    return m.invertible() && geometricHit(m.inverse().apply({x, y}), Hidden::Count);
}

// Tests the own content, then the children from last to first, each with the point moved into its
// space. A child whose scroll rectangle clips the point away is passed over with all its
// descendants.
bool DisplayObject::geometricHit(Point local, Hidden hidden) const
{
    if (hitContent(local))
        return true;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(this)) {
        for (int i = c->numChildren() - 1; i >= 0; --i) {
            const DisplayObject* child = c->childAt(i);
            if (hidden == Hidden::Skip && !child->visible())
                continue;
            if (auto p = childPointFromParent(*child, local); p && child->geometricHit(*p, hidden))
                return true;
        }
    }
    return false;
}

DisplayObject::Hit DisplayObject::findTarget(Point local)
{
    if (!hitContent(local))
        return {};
    // Shapes, bitmaps and objects that take no pointer input themselves leave
    // the press to their parent.
    if (!interactive() || !mouseEnabled_)
        return {true, nullptr};
    return {true, this};
}

bool DisplayObject::hitContent(Point local) const
{
    (void)local;
    return false;
}

void DisplayObject::paintContent(cairo_t* cr, double alpha) const
{
    (void)cr;
    (void)alpha;
}

void DisplayObject::invalidate() const
{
    if (Stage* s = stage())
        s->markDirty();
}

EventDispatcher* DisplayObject::bubbleParent() const { return parent_; }

// lock() gives null instead of throwing when no shared_ptr owns the object.
std::shared_ptr<const void> DisplayObject::retainForDispatch() const { return weak_from_this().lock(); }

void DisplayObject::setParent(DisplayObjectContainer* parent) { parent_ = parent; }

std::optional<Point> childPointFromParent(const DisplayObject& child, Point parentPoint)
{
    const Matrix m = child.transform();
    if (!m.invertible())
        return std::nullopt;  // collapsed to a line or a point: nothing to hit
    Point p = m.inverse().apply(parentPoint);
    if (const auto& sr = child.scrollRect()) {
        // Tested before the shift, as the scroll rectangle's corner shows at the child's origin.
        // With the rectangle at x = 30 and width 50, p.x = 10 lands on content x 40, while p.x =
        // 50 is already outside.
        if (p.x < 0 || p.y < 0 || p.x >= sr->width || p.y >= sr->height)
            return std::nullopt;
        p.x += sr->x;
        p.y += sr->y;
    }
    return p;
}

}  // namespace rt
