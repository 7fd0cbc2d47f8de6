#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Exact 8-bit helpers shared by the pixel loops (internal to the display library).
namespace rt::pixel {

// x * y / 255, rounded to nearest.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t y) { return (x * y + 127) / 255; }

inline std::uint32_t alphaOf(std::uint32_t w) { return w >> 24; }

inline std::uint32_t unpremultiplyChannel(std::uint32_t c, std::uint32_t a)
{
    return a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
}

// Stored premultiplied word -> unpremultiplied 0xAARRGGBB.
inline std::uint32_t unpremultiply(std::uint32_t w)
{
    const std::uint32_t a = w >> 24;
    if (a == 255)
        return w;
    if (a == 0)
        return 0;
    return (a << 24) | (unpremultiplyChannel((w >> 16) & 255, a) << 16) |
           (unpremultiplyChannel((w >> 8) & 255, a) << 8) | unpremultiplyChannel(w & 255, a);
}

// Unpremultiplied 0xAARRGGBB -> stored premultiplied word.
inline std::uint32_t premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    return (a << 24) | (mul255((argb >> 16) & 255, a) << 16) | (mul255((argb >> 8) & 255, a) << 8) |
           mul255(argb & 255, a);
}

// Every channel of a premultiplied word scaled by m / 255.
inline std::uint32_t scalePremultiplied(std::uint32_t w, std::uint32_t m)
{
    if (m == 255)
        return w;
    return (mul255(w >> 24, m) << 24) | (mul255((w >> 16) & 255, m) << 16) | (mul255((w >> 8) & 255, m) << 8) |
           mul255(w & 255, m);
}

// Premultiplied source-over.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d)
{
    const std::uint32_t inv = 255 - (s >> 24);
    if (inv == 0)
        return s;
    return (((s >> 24) + mul255(d >> 24, inv)) << 24) | ((((s >> 16) & 255) + mul255((d >> 16) & 255, inv)) << 16) |
           ((((s >> 8) & 255) + mul255((d >> 8) & 255, inv)) << 8) | ((s & 255) + mul255(d & 255, inv));
}

inline std::uint32_t clampChannel(double v)
{
    const long r = std::lround(v);
    return static_cast<std::uint32_t>(std::clamp<long>(r, 0, 255));
}

}  // namespace rt::pixel
