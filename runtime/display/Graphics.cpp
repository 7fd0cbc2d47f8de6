/*
 * Records draw calls as a list of figures and answers three questions from it: the area covered,
 * whether a point hits, and how to paint it with cairo. Each figure takes a copy of the current
 * fill and line, so a style set later does not change figures already drawn. The draw methods go
 * through add(), which makes box sizes non-negative; bounds(), hit() and path() build on that.
 * Outlines are centred on the box edge, so half the thickness lies on either side in painting,
 * bounds and hit testing alike.
 */
#include "runtime/display/Graphics.h"

#include "runtime/display/DisplayObject.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rt {

namespace {

// Splits 0xRRGGBB into cairo's 0 to 1 channels: 0xFF8000 gives 1, 128/255 (about 0.502) and 0.
// Only alpha is clamped, as the masks already bound the colours.
void setColor(cairo_t* cr, std::uint32_t rgb, double alpha)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                          std::clamp(alpha, 0.0, 1.0));
}

// Clamps p to the rectangle spanned by the corner centres and measures the distance left in units
// of the radii. In a 100 by 100 box with ew = eh = 20, (50, 1) has dx 0 and dy -0.9 and is inside;
// (2, 2) is measured from (10, 10), gives 0.64 + 0.64 = 1.28 and is outside.
bool insideRoundRect(const Rect& b, double ew, double eh, Point p)
{
    // Points on the right and bottom edges count as inside here, though Rect::contains leaves them
    // out.
    if (!b.contains(p) && !(p.x == b.right() || p.y == b.bottom()))
        return false;
    if (p.x < b.x || p.y < b.y || p.x > b.right() || p.y > b.bottom())
        return false;
    // Radii stop at half the box, which also keeps the clamp limits below in order.
    const double rx = std::min(ew / 2, b.width / 2), ry = std::min(eh / 2, b.height / 2);
    if (rx <= 0 || ry <= 0)
        return true;
    const double cx = std::clamp(p.x, b.x + rx, b.right() - rx);
    const double cy = std::clamp(p.y, b.y + ry, b.bottom() - ry);
    const double dx = (p.x - cx) / rx, dy = (p.y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

}  // namespace

void Graphics::clear()
{
    figures_.clear();
    fill_.reset();
    line_.reset();
    owner_.invalidate();
}

void Graphics::lineStyle(double thickness, std::uint32_t rgb, double alpha, bool pixelHinting)
{
    // Written as a negation so that NaN removes the outline too.
    if (!(thickness > 0)) {
        line_.reset();
        return;
    }
    line_ = Line{thickness, Paint{rgb, alpha}, pixelHinting};
}

void Graphics::beginFill(std::uint32_t rgb, double alpha) { fill_ = Paint{rgb, alpha}; }

void Graphics::endFill() { fill_.reset(); }

void Graphics::drawRect(double x, double y, double w, double h) { add({Kind::Rect, {x, y, w, h}, 0, 0, fill_, line_}); }

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh)
{
    add({Kind::RoundRect, {x, y, w, h}, ew, eh, fill_, line_});
}

// A negative radius gives the same circle: x = 10, r = -3 makes a box from 13 with width -6, which
// add() turns into 7 with width 6.
void Graphics::drawCircle(double x, double y, double r) { drawEllipse(x - r, y - r, 2 * r, 2 * r); }

void Graphics::drawEllipse(double x, double y, double w, double h)
{
    add({Kind::Ellipse, {x, y, w, h}, 0, 0, fill_, line_});
}

// Flips a box drawn leftwards or upwards: x = 10, width -4 becomes x = 6, width 4.
void Graphics::add(Figure f)
{
    if (f.box.width < 0) {
        f.box.x += f.box.width;
        f.box.width = -f.box.width;
    }
    if (f.box.height < 0) {
        f.box.y += f.box.height;
        f.box.height = -f.box.height;
    }
    figures_.push_back(f);
    owner_.invalidate();
}

Rect Graphics::bounds() const
{
    bool first = true;
    Rect r;
    for (const Figure& f : figures_) {
        Rect b = f.box;
        if (f.line) {
            const double half = f.line->thickness / 2;
            b = {b.x - half, b.y - half, b.width + 2 * half, b.height + 2 * half};
        }
        // The first box is taken as it is, since starting from the zero Rect would pull the origin
        // into the result. Rect::united is no substitute: it drops a box of zero width and height,
        // whose position counts here.
        if (first) {
            r = b;
            first = false;
        } else {
            const double l = std::min(r.x, b.x), t = std::min(r.y, b.y);
            const double rr = std::max(r.right(), b.right()), bb = std::max(r.bottom(), b.bottom());
            r = {l, t, rr - l, bb - t};
        }
    }
    return r;
}

bool Graphics::hit(Point p) const
{
    for (const Figure& f : figures_) {
        if (!f.fill && !f.line)
            continue;
        // For a 10 by 10 rectangle with a line of 2 and no fill, the outer test spans -1 to 11 and
        // the inner one 1 to 9, so x = 0.5 hits and the middle does not.
        const double half = f.line ? f.line->thickness / 2 : 0;
        if (!insideFigure(f, half, p))
            continue;
        // An outline without a fill is hit on the line only.
        if (f.fill || !insideFigure(f, -half, p))
            return true;
    }
    return false;
}

bool Graphics::insideFigure(const Figure& f, double grow, Point p)
{
    const Rect b{f.box.x - grow, f.box.y - grow, f.box.width + 2 * grow, f.box.height + 2 * grow};
    // Shrinking by more than half the box leaves no interior, so an outline thicker than its
    // figure is hit throughout.
    if (b.width < 0 || b.height < 0)
        return false;
    switch (f.kind) {
    case Kind::Rect:
        return p.x >= b.x && p.y >= b.y && p.x <= b.right() && p.y <= b.bottom();
    case Kind::RoundRect:
        // ew and eh are full sizes, so they change by twice grow, like the box. A corner size of 0
        // stays 0, keeping square corners square when the box grows.
        return insideRoundRect(b, f.ew > 0 ? std::max(0.0, f.ew + 2 * grow) : 0,
                               f.eh > 0 ? std::max(0.0, f.eh + 2 * grow) : 0, p);
    case Kind::Ellipse: {
        if (b.width <= 0 || b.height <= 0)
            return false;
        const double dx = (p.x - b.x - b.width / 2) / (b.width / 2);
        const double dy = (p.y - b.y - b.height / 2) / (b.height / 2);
        return dx * dx + dy * dy <= 1;
    }
    }
    return false;
}

void Graphics::path(cairo_t* cr, const Figure& f)
{
    const Rect& b = f.box;
    switch (f.kind) {
    case Kind::Rect:
        cairo_rectangle(cr, b.x, b.y, b.width, b.height);
        break;
    case Kind::RoundRect: {
        const double rx = std::min(f.ew / 2, b.width / 2), ry = std::min(f.eh / 2, b.height / 2);
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, b.x, b.y, b.width, b.height);
            break;
        }
        const double pi = std::numbers::pi;
        cairo_new_sub_path(cr);
        // Draws a quarter of a unit circle under a scaled matrix. Restoring the matrix keeps the
        // path but stops the scale from distorting the line width when paint() strokes. cairo_arc
        // joins each corner to the one before with a straight line.
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + pi / 2);
            cairo_restore(cr);
        };
        corner(b.right() - rx, b.y + ry, -pi / 2);
        corner(b.right() - rx, b.bottom() - ry, 0);
        corner(b.x + rx, b.bottom() - ry, pi / 2);
        corner(b.x + rx, b.y + ry, pi);
        cairo_close_path(cr);
        break;
    }
    case Kind::Ellipse:
        if (b.width <= 0 || b.height <= 0)
            break;
        cairo_new_sub_path(cr);
        cairo_save(cr);
        cairo_translate(cr, b.x + b.width / 2, b.y + b.height / 2);
        cairo_scale(cr, b.width / 2, b.height / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        cairo_close_path(cr);
        break;
    }
}

void Graphics::paint(cairo_t* cr, double alpha) const
{
    for (const Figure& f : figures_) {
        cairo_new_path(cr);
        path(cr, f);
        if (f.fill && f.fill->alpha > 0) {
            setColor(cr, f.fill->rgb, f.fill->alpha * alpha);
            // Preserves the path for the stroke, which then covers the inner half of the outline
            // over the fill.
            cairo_fill_preserve(cr);
        }
        if (f.line) {
            setColor(cr, f.line->paint.rgb, f.line->paint.alpha * alpha);
            cairo_set_line_width(cr, f.line->thickness);
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
    }
}

}  // namespace rt
