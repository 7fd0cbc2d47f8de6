/*
 * Keeps pixels in a cairo image surface and works on them in two ways: loops straight on the
 * memory, and cairo drawing. Both share that memory, so a loop on an existing bitmap calls
 * flushCairo() first and touched() last. Loops go to straight colour where the maths needs it and
 * premultiply before storing. clipSpan() cuts rectangles to both bitmaps beforehand, so rows and
 * columns inside a span are valid in each. The draw() overloads raise the version themselves.
 */
#include "runtime/display/BitmapData.h"

#include "runtime/core/Log.h"
#include "runtime/display/DisplayRenderer.h"
#include "runtime/display/PixelMath.h"

#include <cairo.h>

#include <cstring>
#include <string>
#include <vector>

namespace rt {

namespace {

int truncated(double v) { return static_cast<int>(v); }

// A source rectangle and destination point clipped against both bitmaps.
struct Span {
    int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

// Both starts move together until neither is negative, and only then is the size cut to what is
// left of each bitmap. With srcRect.x = -2, width 10 and dest.x = 5, the shift is 2: sx = 0, dx =
// 7, w = 8, and w is then limited to srcW and dstW - 7.
Span clipSpan(const Rect& srcRect, Point dest, int srcW, int srcH, int dstW, int dstH)
{
    Span s{truncated(srcRect.x), truncated(srcRect.y), truncated(dest.x), truncated(dest.y), truncated(srcRect.width),
           truncated(srcRect.height)};
    auto clipStart = [&](int& a, int& b) {
        const int shift = std::max({0, -a, -b});
        a += shift;
        b += shift;
        return shift;
    };
    s.w -= clipStart(s.sx, s.dx);
    s.h -= clipStart(s.sy, s.dy);
    s.w = std::min({s.w, srcW - s.sx, dstW - s.dx});
    s.h = std::min({s.h, srcH - s.sy, dstH - s.dy});
    // A rectangle wholly outside ends below zero here; callers use w and h as counts and vector
    // sizes.
    if (s.w < 0)
        s.w = 0;
    if (s.h < 0)
        s.h = 0;
    return s;
}

}  // namespace

// An opaque bitmap's fill gets alpha 255 and so is never zero, which sends it through fillRect()
// and leaves no pixel at alpha 0. Both branches end in touched(), so the version is 1 once
// construction is done.
BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillArgb)
    : width_(std::max(0, width)), height_(std::max(0, height)), transparent_(transparent)
{
    if (width < 0 || height < 0)
        Log::write("BitmapData: negative size " + std::to_string(width) + "x" + std::to_string(height) + " made empty");
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    // A new image surface is all zeros already: a clear fill would only touch every
    // page once more (a decoded picture overwrites them all anyway).
    if (pixel::premultiply(transparent_ ? fillArgb : (fillArgb | 0xFF000000u)) != 0)
        fillRect(rect(), fillArgb);
    else
        touched();
}

BitmapData::~BitmapData() { cairo_surface_destroy(surface_); }

std::shared_ptr<BitmapData> BitmapData::fromImage(const Image& image, bool transparent)
{
    auto bmp = std::make_shared<BitmapData>(image.width, image.height, transparent, 0);
    const std::uint32_t alphaFloor = transparent ? 0 : 0xFF000000u;
    for (int y = 0; y < bmp->height_; ++y) {
        std::uint32_t* out = bmp->row(y);
        for (int x = 0; x < bmp->width_; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            out[x] = pixel::premultiply(((std::uint32_t(p[3]) << 24) | alphaFloor) | (std::uint32_t(p[0]) << 16) |
                                        (std::uint32_t(p[1]) << 8) | p[2]);
        }
    }
    bmp->touched();
    return bmp;
}

Image BitmapData::toImage() const
{
    flushCairo();
    Image image(width_, height_);
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* in = row(y);
        for (int x = 0; x < width_; ++x) {
            // Premultiplied storage rounds colour away at low alpha, so a round trip is not exact:
            // red 100 at alpha 1 is stored as 0 and comes back as 0.
            const std::uint32_t v = pixel::unpremultiply(in[x]);
            std::uint8_t* p = image.pixel(x, y);
            p[0] = (v >> 16) & 255;
            p[1] = (v >> 8) & 255;
            p[2] = v & 255;
            p[3] = v >> 24;
        }
    }
    return image;
}

std::shared_ptr<BitmapData> BitmapData::clone() const
{
    flushCairo();
    auto copy = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
    // Copied row by row because cairo's stride may be wider than width x 4 bytes. The copy counts
    // its own versions and does not take over this one's.
    for (int y = 0; y < height_; ++y)
        std::memcpy(copy->row(y), row(y), static_cast<std::size_t>(width_) * 4);
    copy->touched();
    return copy;
}

std::uint32_t* BitmapData::row(int y)
{
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_) +
                                            static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_));
}

const std::uint32_t* BitmapData::row(int y) const
{
    return reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(surface_) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface_));
}

void BitmapData::flushCairo() const { cairo_surface_flush(surface_); }

// Follows direct writes: the dirty mark makes cairo drop what it remembers of the old pixels, and
// the new version lets a Bitmap see the change.
void BitmapData::touched()
{
    cairo_surface_mark_dirty(surface_);
    ++version_;
}

std::uint32_t BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

std::uint32_t BitmapData::getPixel32(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    flushCairo();
    return pixel::unpremultiply(row(y)[x]);
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    flushCairo();
    // On an opaque bitmap the given alpha is overridden before premultiplying, so 0x80FF0000 is
    // stored as solid red 0xFFFF0000, not as a darkened one.
    row(y)[x] = pixel::premultiply(transparent_ ? argb : (argb | 0xFF000000u));
    touched();
}

void BitmapData::fillRect(const Rect& r, std::uint32_t argb)
{
    const Span s = clipSpan(r, {r.x, r.y}, width_, height_, width_, height_);
    flushCairo();
    const std::uint32_t v = pixel::premultiply(transparent_ ? argb : (argb | 0xFF000000u));
    for (int y = 0; y < s.h; ++y)
        std::fill_n(row(s.dy + y) + s.dx, s.w, v);
    touched();
}

void BitmapData::copyPixels(const BitmapData& src, const Rect& srcRect, Point destPoint, const BitmapData* alphaBitmap,
                            Point alphaPoint, MergeAlpha mergeAlpha)
{
    const Span s = clipSpan(srcRect, destPoint, src.width_, src.height_, width_, height_);
    if (s.w == 0 || s.h == 0)
        return;
    src.flushCairo();
    flushCairo();
    if (alphaBitmap)
        alphaBitmap->flushCairo();

    // The source may be this very bitmap: read it out before writing.
    std::vector<std::uint32_t> in(static_cast<std::size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        std::memcpy(&in[static_cast<std::size_t>(y) * s.w], src.row(s.sy + y) + s.sx, static_cast<std::size_t>(s.w) * 4);

    // The alpha bitmap pixel for source offset (u, v) of srcRect.
    const int ax0 = truncated(alphaPoint.x) + (s.sx - truncated(srcRect.x));
    // Clipping may have cut columns or rows off the start, and the mask must skip as many: with
    // srcRect.x = -2, destPoint.x = 0 and alphaPoint.x = 10, sx is 0 and the mask starts at column
    // 12.
    const int ay0 = truncated(alphaPoint.y) + (s.sy - truncated(srcRect.y));
    auto maskAt = [&](int u, int v) -> std::uint32_t {
        const int ax = ax0 + u, ay = ay0 + v;
        if (ax < 0 || ay < 0 || ax >= alphaBitmap->width_ || ay >= alphaBitmap->height_)
            return 0;
        return pixel::alphaOf(alphaBitmap->row(ay)[ax]);
    };

    // An opaque bitmap cannot store a masked alpha, so a mask makes it blend. Without blending the
    // source replaces the destination, and a mask of 0 clears the pixel instead of leaving it.
    const bool composite = mergeAlpha == MergeAlpha::Yes || (!transparent_ && alphaBitmap);
    for (int v = 0; v < s.h; ++v) {
        std::uint32_t* out = row(s.dy + v) + s.dx;
        const std::uint32_t* sp = &in[static_cast<std::size_t>(v) * s.w];
        for (int u = 0; u < s.w; ++u) {
            const std::uint32_t m = alphaBitmap ? maskAt(u, v) : 255;
            if (composite) {
                out[u] = pixel::over(pixel::scalePremultiplied(sp[u], m), out[u]);
            } else if (!transparent_) {
                // No mask applies here: the straight colour is kept and its alpha dropped, so
                // half-transparent red lands as solid red, with nothing mixed in from below.
                out[u] = pixel::unpremultiply(sp[u]) | 0xFF000000u;
            } else if (m == 255) {
                out[u] = sp[u];
            } else {
                // Only alpha is scaled, on the straight value: source alpha 200 under mask 128
                // gives 100, and premultiplying again brings the colour down to match.
                const std::uint32_t straight = pixel::unpremultiply(sp[u]);
                const std::uint32_t a = pixel::mul255(straight >> 24, m);
                out[u] = pixel::premultiply((a << 24) | (straight & 0xFFFFFF));
            }
        }
    }
    touched();
}

void BitmapData::colorTransform(const Rect& r, const ColorTransform& t)
{
    const Span s = clipSpan(r, {r.x, r.y}, width_, height_, width_, height_);
    flushCairo();
    for (int y = 0; y < s.h; ++y) {
        std::uint32_t* out = row(s.dy + y) + s.dx;
        for (int x = 0; x < s.w; ++x) {
            // The maths needs straight colour: on premultiplied values an offset could push a
            // channel above its alpha. Results are clamped before they are premultiplied, so red
            // 200 x 1.5 = 300 counts as 255.
            const std::uint32_t v = pixel::unpremultiply(out[x]);
            const std::uint32_t a =
                transparent_ ? pixel::clampChannel(double(v >> 24) * t.alphaMultiplier + t.alphaOffset) : 255;
            const std::uint32_t rr = pixel::clampChannel(double((v >> 16) & 255) * t.redMultiplier + t.redOffset);
            const std::uint32_t g = pixel::clampChannel(double((v >> 8) & 255) * t.greenMultiplier + t.greenOffset);
            const std::uint32_t b = pixel::clampChannel(double(v & 255) * t.blueMultiplier + t.blueOffset);
            out[x] = pixel::premultiply((a << 24) | (rr << 16) | (g << 8) | b);
        }
    }
    touched();
}

void BitmapData::applyFilter(const BitmapData& src, const Rect& srcRect, Point destPoint, const ColorMatrixFilter& f)
{
    const Span s = clipSpan(srcRect, destPoint, src.width_, src.height_, width_, height_);
    if (s.w == 0 || s.h == 0)
        return;
    src.flushCairo();
    flushCairo();
    // The clipped source is copied out first because src may be this bitmap and the areas may
    // overlap; working in place would feed filtered pixels back in.
    std::vector<std::uint32_t> in(static_cast<std::size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        std::memcpy(&in[static_cast<std::size_t>(y) * s.w], src.row(s.sy + y) + s.sx, static_cast<std::size_t>(s.w) * 4);
    const auto& m = f.matrix;
    for (int y = 0; y < s.h; ++y) {
        std::uint32_t* out = row(s.dy + y) + s.dx;
        const std::uint32_t* sp = &in[static_cast<std::size_t>(y) * s.w];
        for (int x = 0; x < s.w; ++x) {
            const std::uint32_t v = pixel::unpremultiply(sp[x]);
            const double a = v >> 24, r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
            const std::uint32_t r2 = pixel::clampChannel(m[0] * r + m[1] * g + m[2] * b + m[3] * a + m[4]);
            const std::uint32_t g2 = pixel::clampChannel(m[5] * r + m[6] * g + m[7] * b + m[8] * a + m[9]);
            const std::uint32_t b2 = pixel::clampChannel(m[10] * r + m[11] * g + m[12] * b + m[13] * a + m[14]);
            const std::uint32_t a2 =
                transparent_ ? pixel::clampChannel(m[15] * r + m[16] * g + m[17] * b + m[18] * a + m[19]) : 255;
            out[x] = pixel::premultiply((a2 << 24) | (r2 << 16) | (g2 << 8) | b2);
        }
    }
    touched();
}

void BitmapData::draw(const BitmapData& src, const Matrix& m, Smoothing smoothing)
{
    if (src.width_ == 0 || src.height_ == 0 || width_ == 0 || height_ == 0 || !m.invertible())
        return;
    // Drawing a bitmap into itself reads from a snapshot.
    std::shared_ptr<BitmapData> snapshot = (&src == this) ? clone() : nullptr;
    const BitmapData& from = snapshot ? *snapshot : src;
    cairo_surface_mark_dirty(from.surface_);
    cairo_surface_mark_dirty(surface_);
    cairo_t* cr = cairo_create(surface_);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_transform(cr, &cm);
    // Set after the matrix, so the clip is in source pixels and turns and scales with the picture.
    // It also bounds the paint, as the padded pattern has no end of its own.
    cairo_rectangle(cr, 0, 0, from.width_, from.height_);
    cairo_clip(cr);
    cairo_set_source_surface(cr, from.surface_, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, smoothing == Smoothing::Yes ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Source-over onto alpha 255 gives alpha 255 again, so an opaque bitmap needs no pass
    // afterwards to restore it.
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    ++version_;
}

void BitmapData::draw(const DisplayObject& src, const Matrix& m, Smoothing smoothing)
{
    (void)smoothing;  // vector content is always antialiased; bitmaps keep their own flag
    if (!m.invertible())
        return;  // a collapsed matrix covers no pixel
    cairo_surface_mark_dirty(surface_);
    cairo_t* cr = cairo_create(surface_);
    cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
    cairo_set_matrix(cr, &cm);
    DisplayRenderer::renderRoot(cr, src);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    if (!transparent_) {
        // Erase can clear pixels; an opaque bitmap keeps alpha 255.
        for (int y = 0; y < height_; ++y) {
            // The colour bits stay as stored, premultiplied, so what was erased turns towards
            // black: white half erased, 0x80808080, becomes grey 0xFF808080.
            std::uint32_t* r = row(y);
            for (int x = 0; x < width_; ++x)
                if ((r[x] >> 24) != 255)
                    r[x] = (r[x] & 0xFFFFFF) | 0xFF000000u;
        }
    }
    ++version_;
}

// The version is raised before the caller writes. A caller that keeps the pointer and writes again
// later needs markChanged() for displays to notice.
std::uint8_t* BitmapData::data()
{
    flushCairo();
    cairo_surface_mark_dirty(surface_);
    ++version_;
    return cairo_image_surface_get_data(surface_);
}

const std::uint8_t* BitmapData::data() const
{
    flushCairo();
    return cairo_image_surface_get_data(surface_);
}

int BitmapData::stride() const { return cairo_image_surface_get_stride(surface_); }

cairo_surface_t* BitmapData::surface() const
{
    // Marked on each call, because data() hands out memory that is written after its own mark;
    // cairo could otherwise miss those writes.
    cairo_surface_mark_dirty(surface_);
    return surface_;
}

}  // namespace rt
