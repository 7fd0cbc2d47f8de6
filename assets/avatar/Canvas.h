#pragma once
#include "runtime/media/Image.h"

#include <cairo.h>

#include <cstdint>
#include <string>

namespace tovira::assets {

// A cairo drawing surface that hands back straight-alpha pixels.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    int width() const { return width_; }
    int height() const { return height_; }

    void setColour(std::uint32_t rgb, double alpha = 1.0);
    void fillAll(std::uint32_t rgb, double alpha = 1.0);
    void ellipse(double cx, double cy, double rx, double ry);
    void roundedRect(double x, double y, double w, double h, double r);
    // Cairo's toy text in a sans face, centred on (cx, baseline y).
    void centredText(const std::string& text, double cx, double y, double size, std::uint32_t rgb, bool bold = true);
    void verticalGradient(double y0, double y1, std::uint32_t top, std::uint32_t bottom);

    rt::Image toImage() const;

private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

}  // namespace tovira::assets
