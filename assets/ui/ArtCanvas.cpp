/*
 * Wraps a cairo image surface and its context with calls for shapes, fills, strokes, blurred
 * shadows, text and PNG output. roundRect() and circle() replace the current path, and fill,
 * stroke or shadow then act on it; fills and strokes consume it unless keepPath is set, while
 * shadow() leaves it in place. A shadow therefore belongs between building a shape and filling it.
 * The canvas owns both cairo objects and releases them in its destructor.
 */
#include "assets/ui/ArtCanvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tovira::assets {

namespace {

void setSource(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// One horizontal and one vertical box pass over an A8 image; three rounds approximate a
// gaussian closely enough for shadows.
void boxBlur(unsigned char* data, int w, int h, int stride, int radius)
{
    // A radius below 1 would average nothing, so the image is left as it is.
    if (radius < 1)
        return;
    // Holds a copy of the current row or column, because the results overwrite the pixels the
    // window still has to read. It is sized for the longer side to serve both passes.
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    const int span = 2 * radius + 1;
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) {
            unsigned char* row = data + y * stride;
            for (int x = 0; x < w; ++x)
                line[static_cast<std::size_t>(x)] = row[x];
            int sum = 0;
            // Fills the window around position 0; places beyond an edge repeat the edge pixel.
            for (int k = -radius; k <= radius; ++k)
                sum += line[static_cast<std::size_t>(std::clamp(k, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = static_cast<unsigned char>(sum / span);
                // Slides the window by one instead of summing it anew. At x = 5 with radius 2 it
                // covers 3 to 7, so 8 enters and 3 leaves, and the cost does not grow with the
                // radius.
                sum += line[static_cast<std::size_t>(std::min(x + radius + 1, w - 1))];
                sum -= line[static_cast<std::size_t>(std::max(x - radius, 0))];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[static_cast<std::size_t>(y)] = data[y * stride + x];
            int sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += line[static_cast<std::size_t>(std::clamp(k, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                data[y * stride + x] = static_cast<unsigned char>(sum / span);
                sum += line[static_cast<std::size_t>(std::min(y + radius + 1, h - 1))];
                sum -= line[static_cast<std::size_t>(std::max(y - radius, 0))];
            }
        }
    }
}

}  // namespace

// The context is created from the surface, so surface_ must be declared before cr_ in the class.
ArtCanvas::ArtCanvas(int width, int height)
    : width_(width)
    , height_(height)
    , surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height))
    , cr_(cairo_create(surface_))
{
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // Unhinted outlines: the same text lays out identically at any position and on any machine.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
}

ArtCanvas::~ArtCanvas()
{
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void ArtCanvas::roundRect(double x, double y, double w, double h, double radius)
{
    // Limits the corners to half the shorter side: radius 32 on a 40 x 20 box becomes 10, giving a
    // pill shape.
    const double r = std::min({ radius, w / 2, h / 2 });
    constexpr double pi = std::numbers::pi;
    cairo_new_path(cr_);
    // Four quarter arcs, clockwise on screen from the top right; cairo joins each to the next with
    // a straight line.
    cairo_arc(cr_, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr_, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr_, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr_, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr_);
}

void ArtCanvas::circle(double cx, double cy, double r)
{
    // Without a new path, cairo would draw a line from the old current point to the arc.
    cairo_new_path(cr_);
    cairo_arc(cr_, cx, cy, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cr_);
}

void ArtCanvas::fill(Rgb colour, double alpha, bool keepPath)
{
    setSource(cr_, colour, alpha);
    keepPath ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
}

void ArtCanvas::fillVertical(Rgb top, Rgb bottom, double y0, double y1, double alpha, bool keepPath)
{
    // The gradient runs from y0 to y1 in user space; beyond them cairo extends the end colours.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr_, p);
    keepPath ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
    // Drops only this function's reference; the context keeps its own while the pattern is its
    // source.
    cairo_pattern_destroy(p);
}

void ArtCanvas::stroke(Rgb colour, double lineWidth, double alpha, bool keepPath)
{
    setSource(cr_, colour, alpha);
    cairo_set_line_width(cr_, lineWidth);
    keepPath ? cairo_stroke_preserve(cr_) : cairo_stroke(cr_);
}

// Draws a blurred copy of the current path, offset by dx and dy, onto the canvas and keeps the
// path for the caller.
void ArtCanvas::shadow(double blur, double dx, double dy, double alpha, Rgb colour)
{
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);

    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
    cairo_t* mc = cairo_create(mask);
    // Set before the caller's matrix, so the offset is in canvas pixels and is not scaled or
    // rotated with the shape.
    cairo_translate(mc, dx, dy);
    cairo_transform(mc, &m);
    cairo_append_path(mc, path);
    cairo_set_source_rgba(mc, 0, 0, 0, 1);
    cairo_fill(mc);
    cairo_destroy(mc);
    // Cairo must finish its drawing before the bytes are touched directly, and be told afterwards
    // that they changed.
    cairo_surface_flush(mask);
    boxBlur(cairo_image_surface_get_data(mask), width_, height_, cairo_image_surface_get_stride(mask),
        static_cast<int>(std::lround(blur / 2)));
    cairo_surface_mark_dirty(mask);

    cairo_save(cr_);
    // The mask is already in canvas pixels, so the caller's transform must not be applied a second
    // time.
    cairo_identity_matrix(cr_);
    setSource(cr_, colour, alpha);
    cairo_mask_surface(cr_, mask, 0, 0);
    cairo_restore(cr_);
    cairo_surface_destroy(mask);

    // Puts the saved path back so that a fill or stroke can follow on top of the shadow.
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
}

// Lays out text in the box at x, y with size w by h, centres it vertically and returns its height
// in pixels. Nothing is clipped, so longer text runs past the box.
double ArtCanvas::text(std::string_view utf8, double x, double y, double w, double h, const TextStyle& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, style.family);
    pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // The byte length is passed because a string_view need not end in a null.
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A width of -1 turns wrapping off. Pango then has no box to align within, so the left edge is
    // worked out by hand below.
    if (!style.wrap)
        pango_layout_set_width(layout, -1);
    pango_layout_set_alignment(layout,
        style.align == Align::Left ? PANGO_ALIGN_LEFT : style.align == Align::Right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);

    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    double left = x;
    if (!style.wrap) {
        if (style.align == Align::Center)
            left = x + (w - logical.width) / 2;
        else if (style.align == Align::Right)
            left = x + w - logical.width;
    }
    // Text taller than the box spills equally at both ends: height 30 in a box of 20 starts 5
    // above y.
    const double top = y + (h - logical.height) / 2;

    cairo_save(cr_);
    cairo_move_to(cr_, left, top);
    if (style.outline > 0) {
        pango_cairo_layout_path(cr_, layout);
        setSource(cr_, style.outlineColour, style.alpha);
        // The stroke is centred on the glyph edge and the fill covers its inner half, so double
        // the width leaves the requested outline visible.
        cairo_set_line_width(cr_, style.outline * 2);
        cairo_stroke(cr_);
        // The stroke cleared the path and with it the current point, which the layout is drawn
        // from.
        cairo_move_to(cr_, left, top);
    }
    setSource(cr_, style.colour, style.alpha);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
    g_object_unref(layout);
    return logical.height;
}

// Composites the other canvas with its top left corner at x, y in this canvas's current
// coordinates.
void ArtCanvas::paint(const ArtCanvas& other, double x, double y, double alpha)
{
    cairo_save(cr_);
    cairo_set_source_surface(cr_, other.surface(), x, y);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

// Returns false on any cairo error, whether from the surface or from writing the file.
bool ArtCanvas::writePng(const std::filesystem::path& file) const
{
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace tovira::assets
