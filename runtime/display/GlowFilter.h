#pragma once

#include <cstdint>

namespace rt {

// A glow drawn under the object: its alpha box-blurred blurX by blurY (one pass),
// times strength and clamped to 1, times alpha, in colour (0xRRGGBB).
struct GlowFilter {
    std::uint32_t color = 0xFF0000;
    double alpha = 1;
    double blurX = 6;
    double blurY = 6;
    double strength = 2;
    int quality = 1;

    friend bool operator==(const GlowFilter&, const GlowFilter&) = default;
};

}  // namespace rt
