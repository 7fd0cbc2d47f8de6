#pragma once

#include "runtime/display/DisplayObject.h"
#include "runtime/display/Graphics.h"

namespace rt {

// Vector drawing without children; never a pointer target itself (a hit on it
// goes to its parent).
class Shape : public DisplayObject {
public:
    Shape() : graphics_(*this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }

    void paintContent(cairo_t* cr, double alpha) const override { graphics_.paint(cr, alpha); }

protected:
    bool hitContent(Point local) const override { return graphics_.hit(local); }
    Rect contentBounds() const override { return graphics_.bounds(); }

private:
    Graphics graphics_;
};

}  // namespace rt
