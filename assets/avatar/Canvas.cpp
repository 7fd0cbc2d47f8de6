/*
 * Draws shapes, gradients and text with Cairo on an off-screen surface and hands the pixels over
 * as an rt::Image. The shape methods only add outlines to the current path, while the colour and
 * gradient methods set the source that a later fill or stroke uses. The surface keeps colours
 * multiplied by alpha, and toImage undoes that.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace tovira::assets {

namespace {
double channel(std::uint32_t rgb, int shift) { return static_cast<double>((rgb >> shift) & 0xFF) / 255.0; }
}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_))
{
}

Canvas::~Canvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::setColour(std::uint32_t rgb, double alpha)
{
    cairo_set_source_rgba(cr_, channel(rgb, 16), channel(rgb, 8), channel(rgb, 0), alpha);
}

void Canvas::fillAll(std::uint32_t rgb, double alpha)
{
    cairo_save(cr_);
    setColour(rgb, alpha);
    // SOURCE replaces the pixels instead of blending, so alpha 0 clears the canvas.
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry)
{
    cairo_save(cr_);
    cairo_translate(cr_, cx, cy);
    cairo_scale(cr_, rx, ry);
    // Keeps Cairo from drawing a line from the previous point to the arc. Neither radius may be
    // zero, as the scale could not be inverted.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
    cairo_restore(cr_);
}

void Canvas::roundedRect(double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x + w - r, y + r, r, -M_PI / 2.0, 0.0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0.0, M_PI / 2.0);
    cairo_arc(cr_, x + r, y + h - r, r, M_PI / 2.0, M_PI);
    cairo_arc(cr_, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr_);
}

void Canvas::centredText(const std::string& text, double cx, double y, double size, std::uint32_t rgb, bool bold)
{
    cairo_save(cr_);
    cairo_select_font_face(cr_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr_, text.c_str(), &ext);
    setColour(rgb);
    // Centres the inked width, not the advance: width 40 and bearing 2 around cx 100 start at 78,
    // so the ink covers 80 to 120. y is the baseline.
    cairo_move_to(cr_, cx - ext.width / 2.0 - ext.x_bearing, y);
    cairo_show_text(cr_, text.c_str());
    cairo_restore(cr_);
}

void Canvas::verticalGradient(double y0, double y1, std::uint32_t top, std::uint32_t bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0.0, y0, 0.0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0.0, channel(top, 16), channel(top, 8), channel(top, 0));
    cairo_pattern_add_color_stop_rgb(p, 1.0, channel(bottom, 16), channel(bottom, 8), channel(bottom, 0));
    cairo_set_source(cr_, p);
    // The context holds its own reference, so the gradient stays usable.
    cairo_pattern_destroy(p);
}

rt::Image Canvas::toImage() const
{
    cairo_surface_flush(surface_);
    rt::Image image(width_, height_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x) {
            std::uint32_t p = row[x];
            unsigned a = p >> 24;
            std::uint8_t* out = image.pixel(x, y);
            out[3] = static_cast<std::uint8_t>(a);
            for (int c = 0; c < 3; ++c) {
                unsigned v = (p >> (16 - 8 * c)) & 0xFF;
                // Divides alpha out with rounding: v 64 at alpha 128 gives 128. Alpha 0 would
                // divide by zero and becomes black.
                out[c] = static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (v * 255 + a / 2) / a));
            }
        }
    }
    return image;
}

}  // namespace tovira::assets
