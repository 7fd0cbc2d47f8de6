/*
 * Holds a picture as its size and one flat byte vector, which at() indexes by pixel position.
 */
#pragma once
#include <cstdint>
#include <vector>

namespace tovira::assets {

// Straight (not premultiplied) RGBA8 pixels, top row first.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

    // Does no range check. In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 =
    // 92.
    std::uint8_t* at(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }
    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace tovira::assets
