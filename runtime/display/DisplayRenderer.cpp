/*
 * Paints a display tree depth first into a cairo context, and separately tells whether the tree
 * has changed since it was last marked as rendered. renderNode sets up an object's matrix, clip
 * and compositing; renderBody then paints its content and calls renderNode for the children, so
 * later ones land on top. Opacity multiplies down the tree until an object has filters or a
 * special blend mode: that one is drawn at full opacity on a surface of its own and composited
 * with the alpha gathered so far. Painting here does not call markRendered, so the caller must.
 */
#include "runtime/display/DisplayRenderer.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/DisplayObjectContainer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rt {

namespace {

// A sliding box average, `size` samples wide, over one line of alpha values.
void boxBlurLine(const std::uint8_t* in, std::uint8_t* out, int n, int step, int size)
{
    if (size <= 1) {
        for (int i = 0; i < n; ++i)
            out[i * step] = in[i * step];
        return;
    }
    // The window reaches from i - before to i + after: size 4 takes two samples before and one
    // after, size 5 two on each side.
    const int before = size / 2, after = size - before - 1;
    long sum = 0;
    // Primes the sum for sample 0. Samples beyond the ends count as zero while the divisor stays
    // size, so the line fades out at its edges.
    for (int i = -before; i <= after; ++i)
        if (i >= 0 && i < n)
            sum += in[i * step];
    for (int i = 0; i < n; ++i) {
        // Adding half the size rounds to nearest: a sum of 510 over 4 samples gives 512 / 4 = 128.
        out[i * step] = static_cast<std::uint8_t>((sum + size / 2) / size);
        const int leave = i - before, enter = i + after + 1;
        if (leave >= 0 && leave < n)
            sum -= in[leave * step];
        if (enter >= 0 && enter < n)
            sum += in[enter * step];
    }
}

}  // namespace

void DisplayRenderer::renderRoot(cairo_t* cr, const DisplayObject& root) { renderNode(cr, root, 1.0, true); }

void DisplayRenderer::markRendered(const DisplayObject& root)
{
    root.markRendered();
    // Hidden descendants are marked as well, although changedSinceRender passes over them.
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&root))
        for (int i = 0; i < c->numChildren(); ++i)
            markRendered(*c->childAt(i));
}

bool DisplayRenderer::changedSinceRender(const DisplayObject& root)
{
    // Changes inside a hidden branch do not show, so they call for no repaint.
    if (!root.visible())
        return false;
    if (root.contentChangedSinceRender())
        return true;
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&root))
        for (int i = 0; i < c->numChildren(); ++i)
            if (changedSinceRender(*c->childAt(i)))
                return true;
    return false;
}

void DisplayRenderer::renderNode(cairo_t* cr, const DisplayObject& o, double parentAlpha, bool isRoot)
{
    if (!isRoot && (!o.visible() || o.alpha() <= 0))
        return;
    // Values above 1 are capped so that a child cannot be more opaque than its parent allows; 0.5
    // under 0.5 gives 0.25.
    const double alpha = isRoot ? parentAlpha : parentAlpha * std::min(1.0, o.alpha());
    const Matrix m = o.transform();
    // A collapsed object covers no pixel; handing cairo its matrix would put the
    // context in an error state and lose the rest of the frame.
    if (!isRoot && !m.invertible())
        return;
    cairo_save(cr);
    if (!isRoot) {
        // The order is that of cairo's fields xx, yx, xy, yy, x0, y0, so b and c must not be
        // swapped.
        cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
        cairo_transform(cr, &cm);
    }
    if (const auto& sr = o.scrollRect()) {
        // The clip is set before the shift, so the window stays at the object's origin while the
        // content slides beneath it.
        cairo_rectangle(cr, 0, 0, sr->width, sr->height);
        cairo_clip(cr);
        cairo_translate(cr, -sr->x, -sr->y);
    }
    if (!o.filters().empty()) {
        renderWithGlow(cr, o, alpha);
    } else if (o.blendMode() != BlendMode::Normal) {
        // The group is made at full opacity, then composited once.
        cairo_push_group(cr);
        renderBody(cr, o, 1.0);
        cairo_pop_group_to_source(cr);
        // This operator removes what lies beneath in proportion to the group's alpha; the group's
        // colours have no effect.
        if (o.blendMode() == BlendMode::Erase)
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_paint_with_alpha(cr, alpha);
    } else {
        renderBody(cr, o, alpha);
    }
    cairo_restore(cr);
}

void DisplayRenderer::renderBody(cairo_t* cr, const DisplayObject& o, double alpha)
{
    o.paintContent(cr, alpha);
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (int i = 0; i < c->numChildren(); ++i)
            renderNode(cr, *c->childAt(i), alpha, false);
}

void DisplayRenderer::renderWithGlow(cairo_t* cr, const DisplayObject& o, double alpha)
{
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const Matrix toDevice{ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0};
    // Blur sizes are design units, so the glow scales with the screen.
    const double deviceScale = std::sqrt(std::abs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
    // deviceScale is the square root of the matrix's area factor, so scaling by 2 and 8 counts as
    // 4. All filters share one surface, hence the largest blur sets the margin.
    double marginX = 0, marginY = 0;
    for (const GlowFilter& g : o.filters()) {
        marginX = std::max(marginX, g.blurX * deviceScale);
        marginY = std::max(marginY, g.blurY * deviceScale);
    }
    const Rect box = toDevice.mapRect(o.localBounds());
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // cairo reports the clip in user space, so it is mapped before being compared with the device
    // box. Cutting to it keeps the surface no larger than the visible part needs.
    const Rect clip = toDevice.mapRect({cx0, cy0, cx1 - cx0, cy1 - cy0});
    const int x0 = static_cast<int>(std::floor(std::max(box.x - marginX, clip.x)));
    const int y0 = static_cast<int>(std::floor(std::max(box.y - marginY, clip.y)));
    const int x1 = static_cast<int>(std::ceil(std::min(box.right() + marginX, clip.right())));
    const int y1 = static_cast<int>(std::ceil(std::min(box.bottom() + marginY, clip.bottom())));
    if (x1 <= x0 || y1 <= y0)
        return;
    const int w = x1 - x0, h = y1 - y0;

    cairo_surface_t* content = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c2 = cairo_create(content);
    // Set before ctm so that it acts on device pixels: pixel (0, 0) of the surface stands for (x0,
    // y0) on the target.
    cairo_translate(c2, -x0, -y0);
    cairo_transform(c2, &ctm);
    renderBody(c2, o, 1.0);
    cairo_destroy(c2);
    // Pending drawing must reach the memory before the pixels are read directly.
    cairo_surface_flush(content);

    const int stride = cairo_image_surface_get_stride(content);
    const std::uint8_t* px = cairo_image_surface_get_data(content);
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        // ARGB32 pixels are native 32-bit words with alpha in the top eight bits, so the shift
        // holds for either byte order. Rows are stride bytes apart, which may exceed w * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(px + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            a[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }

    cairo_save(cr);
    // The surfaces are already in device pixels, so the object's matrix must not apply a second
    // time.
    cairo_identity_matrix(cr);
    for (const GlowFilter& g : o.filters()) {
        const int bx = std::max(1, static_cast<int>(std::lround(g.blurX * deviceScale)));
        const int by = std::max(1, static_cast<int>(std::lround(g.blurY * deviceScale)));
        // Rows go from a to tmp, then columns from tmp to blurred with a step of w. The array a
        // stays untouched, as each filter starts from the content's own alpha.
        for (int y = 0; y < h; ++y)
            boxBlurLine(&a[static_cast<std::size_t>(y) * w], &tmp[static_cast<std::size_t>(y) * w], w, 1, bx);
        std::vector<std::uint8_t> blurred(a.size());
        for (int x = 0; x < w; ++x)
            boxBlurLine(&tmp[static_cast<std::size_t>(x)], &blurred[static_cast<std::size_t>(x)], h, w, by);

        BitmapData glow(w, h, true, 0);
        std::uint8_t* gd = glow.data();
        const std::uint32_t r = (g.color >> 16) & 255, gg = (g.color >> 8) & 255, b = g.color & 255;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(gd + static_cast<std::ptrdiff_t>(y) * glow.stride());
            for (int x = 0; x < w; ++x) {
                // Strength is capped at full before the filter's alpha applies: a blurred 102 at
                // strength 2 gives 0.8, and alpha 0.5 makes it 0.4, so ga is 102.
                const double v = std::min(1.0, blurred[static_cast<std::size_t>(y) * w + x] / 255.0 * g.strength) *
                                 std::clamp(g.alpha, 0.0, 1.0);
                const auto ga = static_cast<std::uint32_t>(std::lround(v * 255));
                // cairo wants colours premultiplied by alpha, and 127 rounds the division: red 200
                // with ga 102 becomes 80.
                row[x] = (ga << 24) | (((r * ga + 127) / 255) << 16) | (((gg * ga + 127) / 255) << 8) |
                         ((b * ga + 127) / 255);
            }
        }
        cairo_set_source_surface(cr, glow.surface(), x0, y0);
        cairo_paint_with_alpha(cr, alpha);
    }
    // The content goes on after all the glows, so it covers them.
    cairo_set_source_surface(cr, content, x0, y0);
    if (o.blendMode() == BlendMode::Erase)
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(content);
}

}  // namespace rt
