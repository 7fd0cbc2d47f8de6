#pragma once

#include "runtime/display/Geometry.h"

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace rt {

class DisplayObject;

// Vector drawing of a shape or sprite: each draw call makes one figure, filled
// with the fill begun last and outlined with the current line style.
// Bounds count half the line width outside each outlined figure; hit testing is
// geometric (an alpha-0 fill still hits).
class Graphics {
public:
    explicit Graphics(DisplayObject& owner) : owner_(owner) {}
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void clear();
    // thickness <= 0 or NaN-free 0 removes the outline.
    void lineStyle(double thickness, std::uint32_t rgb = 0, double alpha = 1, bool pixelHinting = false);
    void beginFill(std::uint32_t rgb, double alpha = 1);
    void endFill();
    void drawRect(double x, double y, double w, double h);
    // ellipseWidth/Height are the corner ellipse's full size (0: square corners).
    void drawRoundRect(double x, double y, double w, double h, double ellipseWidth, double ellipseHeight);
    void drawCircle(double x, double y, double radius);
    void drawEllipse(double x, double y, double w, double h);

    bool empty() const { return figures_.empty(); }
    Rect bounds() const;
    bool hit(Point p) const;
    void paint(cairo_t* cr, double alpha) const;

private:
    struct Paint {
        std::uint32_t rgb = 0;
        double alpha = 1;
    };
    struct Line {
        double thickness = 0;
        Paint paint;
        bool pixelHinting = false;
    };
    enum class Kind { Rect, RoundRect, Ellipse };
    struct Figure {
        Kind kind;
        Rect box;
        double ew = 0, eh = 0;
        std::optional<Paint> fill;
        std::optional<Line> line;
    };

    void add(Figure f);
    // Whether p is inside the figure's outline moved outwards by grow (inwards when negative).
    static bool insideFigure(const Figure& f, double grow, Point p);
    static void path(cairo_t* cr, const Figure& f);

    DisplayObject& owner_;
    std::vector<Figure> figures_;
    std::optional<Paint> fill_;
    std::optional<Line> line_;
};

}  // namespace rt
