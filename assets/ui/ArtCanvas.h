#pragma once
// A transparent ARGB32 drawing surface with the few shape, shadow and text operations the
// interface art is made of. Coordinates are pixels of the canvas (one pixel per design unit).
//
// Not thread-safe: text goes through the process-wide font map set up by FontSetup.
#include "assets/ui/Theme.h"

#include <cairo.h>

#include <filesystem>
#include <string_view>

namespace tovira::assets {

enum class Align { Left, Center, Right };

struct TextStyle {
    double size = 24;
    Rgb colour = kInk;
    double alpha = 1;
    bool bold = true;
    Align align = Align::Center;
    const char* family = "WenQuanYi Micro Hei";
    double outline = 0;  // width of an outline drawn under the glyphs, 0 for none
    Rgb outlineColour = kWhite;
    bool wrap = false;   // wrap at the box width instead of running over it
};

class ArtCanvas {
public:
    ArtCanvas(int width, int height);
    ~ArtCanvas();
    ArtCanvas(const ArtCanvas&) = delete;
    ArtCanvas& operator=(const ArtCanvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }

    // Path builders: they replace the current path.
    void roundRect(double x, double y, double w, double h, double radius);
    void pill(double x, double y, double w, double h) { roundRect(x, y, w, h, h / 2); }
    void circle(double cx, double cy, double r);

    // Painting of the current path. fill and stroke clear the path unless told to keep it.
    void fill(Rgb colour, double alpha = 1, bool keepPath = false);
    void fillVertical(Rgb top, Rgb bottom, double y0, double y1, double alpha = 1, bool keepPath = false);
    void stroke(Rgb colour, double lineWidth, double alpha = 1, bool keepPath = false);
    // A soft, blurred copy of the current path, offset by (dx, dy); the path is kept so the
    // shape itself can be filled over its shadow.
    void shadow(double blur, double dx, double dy, double alpha, Rgb colour = { 0.16, 0.1, 0.2 });

    // Text laid out in the box (x, y, w, h): aligned horizontally, centred vertically.
    // Returns the height the text took.
    double text(std::string_view utf8, double x, double y, double w, double h, const TextStyle& style);

    // Draws another canvas onto this one with its top-left corner at (x, y).
    void paint(const ArtCanvas& other, double x, double y, double alpha = 1);

    // Writes the canvas as PNG; false when the file cannot be written.
    bool writePng(const std::filesystem::path& file) const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace tovira::assets
