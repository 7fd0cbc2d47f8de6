#pragma once

#include "runtime/display/Geometry.h"

#include <cmath>

namespace rt {

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (this * o) applies o first, then this.
    Matrix operator*(const Matrix& o) const
    {
        return {a * o.a + c * o.b,         b * o.a + d * o.b,         a * o.c + c * o.d,
                b * o.c + d * o.d,         a * o.tx + c * o.ty + tx,  b * o.tx + d * o.ty + ty};
    }

    // False for a collapsed transform (a scale of 0) or one holding NaN or
    // infinity: such a transform shows nothing and takes no hit.
    bool invertible() const
    {
        const double det = a * d - b * c;
        return det != 0 && std::isfinite(det) && std::isfinite(tx) && std::isfinite(ty);
    }

    Matrix inverse() const
    {
        const double det = a * d - b * c;
        if (det == 0)
            return {0, 0, 0, 0, 0, 0};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    // The axis-aligned box of a transformed rectangle.
    Rect mapRect(const Rect& r) const;

    friend bool operator==(const Matrix&, const Matrix&) = default;
};

inline Rect Matrix::mapRect(const Rect& r) const
{
    const Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                        apply({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        bb = std::max(bb, q.y);
    }
    return {l, t, rr - l, bb - t};
}

}  // namespace rt
