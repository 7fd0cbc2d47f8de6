#pragma once

#include "runtime/display/ColorMatrixFilter.h"
#include "runtime/display/ColorTransform.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Matrix.h"
#include "runtime/media/Image.h"

#include <cstdint>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class DisplayObject;

enum class MergeAlpha { No, Yes };
enum class Smoothing { No, Yes };

// A picture in memory. Storage is premultiplied ARGB32 in cairo's layout (one
// native-endian 32-bit word per pixel, 0xAARRGGBB); every value the API takes or
// returns is unpremultiplied 0xAARRGGBB. An opaque bitmap (transparent() false)
// keeps alpha 255 in every pixel whatever is written to it.
// The pixel operations are exact integer loops; draw() goes through cairo.
// Rectangles are whole pixels: fractions are truncated toward zero, and every
// operation is clipped to both bitmaps.
// Threads: a bitmap may be filled on a worker and handed over; it is never used
// by two threads at once.
class BitmapData {
public:
    BitmapData(int width, int height, bool transparent = true, std::uint32_t fillArgb = 0xFFFFFFFF);
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;
    ~BitmapData();

    // transparent false makes an opaque bitmap, as a decoded JPEG is: copies
    // onto it blend source-over instead of replacing its pixels.
    static std::shared_ptr<BitmapData> fromImage(const Image& image, bool transparent = true);
    Image toImage() const;
    std::shared_ptr<BitmapData> clone() const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rect rect() const { return {0, 0, double(width_), double(height_)}; }

    // Outside the bitmap: 0.
    std::uint32_t getPixel(int x, int y) const;    // 0xRRGGBB
    std::uint32_t getPixel32(int x, int y) const;  // 0xAARRGGBB
    void setPixel32(int x, int y, std::uint32_t argb);

    // Replaces the pixels of the rectangle (no blending).
    void fillRect(const Rect& rect, std::uint32_t argb);

    // Copies srcRect of src to destPoint. With an alpha bitmap, each pixel's alpha
    // is the source alpha times the alpha bitmap's alpha at alphaPoint plus the
    // pixel's offset in srcRect (0 outside the alpha bitmap). The result replaces
    // the destination, unless mergeAlpha is Yes or this bitmap is opaque and an
    // alpha bitmap is given: then it is composited source-over.
    void copyPixels(const BitmapData& src, const Rect& srcRect, Point destPoint, const BitmapData* alphaBitmap = nullptr,
                    Point alphaPoint = {}, MergeAlpha mergeAlpha = MergeAlpha::No);

    // c' = clamp(round(c x multiplier + offset)) per channel, in the rectangle.
    void colorTransform(const Rect& rect, const ColorTransform& transform);

    // Writes the colour matrix applied to srcRect of src at destPoint.
    void applyFilter(const BitmapData& src, const Rect& srcRect, Point destPoint, const ColorMatrixFilter& filter);

    // Composites src source-over through the matrix (bitmap pixels -> these pixels).
    void draw(const BitmapData& src, const Matrix& matrix = {}, Smoothing smoothing = Smoothing::No);
    // Renders a display object in its own coordinate space (its own transform and
    // visibility ignored, hidden children skipped, filters and blend modes
    // honoured) through the matrix, source-over.
    void draw(const DisplayObject& src, const Matrix& matrix = {}, Smoothing smoothing = Smoothing::No);

    // Raw storage for renderers and codecs. The non-const form counts as a change.
    std::uint8_t* data();
    const std::uint8_t* data() const;
    int stride() const;
    // Grows on every change, so displays know when to repaint.
    std::uint64_t version() const { return version_; }
    void markChanged() { ++version_; }

    // The cairo surface over the storage (for the display renderer).
    cairo_surface_t* surface() const;

private:
    std::uint32_t* row(int y);
    const std::uint32_t* row(int y) const;
    void flushCairo() const;
    void touched();

    int width_;
    int height_;
    bool transparent_;
    cairo_surface_t* surface_;
    std::uint64_t version_ = 0;
};

}  // namespace rt
