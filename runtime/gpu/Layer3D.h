#pragma once

namespace rt {

// A rectangle in device pixels, measured from the screen's top-left corner.
struct RectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const RectI&, const RectI&) = default;
};

// The 3D image under the 2D display list. The host calls, once per display frame
// and in this order, advanceTo() then drawIfNeeded(), and then composites
// colorTexture() at viewport(). All calls come from the loop thread with the GL
// context current; the object may be made before any context exists and creates
// its GL objects on its first drawing.
class Layer3D {
public:
    virtual ~Layer3D() = default;

    // Runs the fixed updates that fell due by nowMs (30 a second; at most 4 to
    // catch up, then it resynchronises to nowMs).
    virtual void advanceTo(double nowMs) = 0;

    // When at least one update ran since the last drawing: render listeners, draw
    // into its own framebuffer, post-render listeners. Returns true when it drew.
    // The host rebinds its own framebuffer and viewport afterwards.
    virtual bool drawIfNeeded() = 0;

    // The resolved 3D image (RGBA8, rows bottom-up as GL renders them), with
    // colours premultiplied by alpha: where nothing was drawn (alpha 0) the
    // stage colour shows through. 0 = nothing to show yet.
    virtual unsigned colorTexture() const = 0;

    virtual RectI viewport() const = 0;
    virtual bool visible() const = 0;
};

}  // namespace rt
