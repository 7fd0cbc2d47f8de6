#pragma once

#include "runtime/gpu/Layer3D.h"
#include "runtime/media/Image.h"

#include <cstdint>
#include <memory>

namespace rt {

// A read-only view of the 2D layer: premultiplied ARGB32 in cairo's layout (one
// native-endian 32-bit word per pixel), rows top to bottom, `stride` bytes apart.
struct Layer2DPixels {
    const std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

enum class CompositeTarget {
    Window,     // the context's default framebuffer, presented by the host
    Offscreen,  // a framebuffer of its own that stays readable (headless host)
};

// Puts one screen together: the stage colour, the 3D layer's texture at its
// viewport, the 2D layer over both. The 2D texture is uploaded only when the
// caller says the pixels changed (or the size did).
//
// Threads and lifetime: loop thread only. Construction needs no GL context; GL
// objects are made on the first compose() and must be destroyed with the same
// context current, so destroy the compositor before its context.
class Compositor {
public:
    explicit Compositor(CompositeTarget target);
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;
    ~Compositor();

    // Device pixels of the whole screen.
    void setScreenSize(int widthPx, int heightPx);
    int screenWidth() const;
    int screenHeight() const;

    // Draws one screen into the target. `layer` may be null or invisible; the 2D
    // layer may be empty (data null). Per-frame trouble (a shader that does not
    // build) is logged once and the rest of the frame is still drawn.
    void compose(std::uint32_t stageRgb, const Layer3D* layer, const Layer2DPixels& layer2d, bool layer2dChanged);

    // The last composed screen: straight RGBA, rows top to bottom. Empty before
    // the first compose(). For the window target it holds only until the frame
    // is presented (a swap leaves the back buffer undefined).
    Image readBack() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
