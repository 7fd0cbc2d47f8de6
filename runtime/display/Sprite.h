#pragma once

#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Graphics.h"

#include <optional>

namespace rt {

enum class LockCenter { No, Yes };

// A container with its own vector drawing (under its children) that can be
// dragged by the pointer.
class Sprite : public DisplayObjectContainer {
public:
    Sprite() : graphics_(*this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }

    // Follows the pointer until stopDrag(), keeping the pointer's offset (or
    // putting the registration point under it), clamped to bounds, a rectangle
    // in the parent's space for the registration point (zero width or height
    // locks that axis). Only one object is dragged at a time; needs a stage.
    void startDrag(LockCenter lockCenter = LockCenter::No, std::optional<Rect> bounds = std::nullopt);
    void stopDrag();

    void paintContent(cairo_t* cr, double alpha) const override { graphics_.paint(cr, alpha); }

protected:
    bool hitContent(Point local) const override { return graphics_.hit(local); }
    Rect contentBounds() const override { return graphics_.bounds(); }

private:
    Graphics graphics_;
};

}  // namespace rt
