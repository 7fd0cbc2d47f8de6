#pragma once

#include "runtime/display/Geometry.h"

namespace rt {

// A declared hit shape: the box itself, or the ellipse inscribed in it.
struct HitArea {
    enum class Shape { Rect, Circle };
    Shape shape = Shape::Rect;
    Rect box;

    bool contains(Point p) const
    {
        if (shape == Shape::Rect)
            return box.contains(p);
        if (box.width <= 0 || box.height <= 0)
            return false;
        const double rx = box.width / 2, ry = box.height / 2;
        const double dx = (p.x - box.x - rx) / rx, dy = (p.y - box.y - ry) / ry;
        return dx * dx + dy * dy <= 1;
    }
};

}  // namespace rt
