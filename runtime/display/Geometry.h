#pragma once

#include <algorithm>

namespace rt {

// Positions and rectangles in design units (or pixels, for bitmaps).
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }

    // The smallest rectangle holding both; an empty side is ignored.
    Rect united(const Rect& o) const
    {
        if (empty() && width == 0 && height == 0)
            return o;
        if (o.width == 0 && o.height == 0)
            return *this;
        const double l = std::min(x, o.x), t = std::min(y, o.y);
        const double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace rt
