#pragma once

#include <array>

namespace rt {

// A 4 x 5 colour matrix on unpremultiplied 0..255 values, rows R, G, B, A:
// R' = m[0] R + m[1] G + m[2] B + m[3] A + m[4], and so on.
struct ColorMatrixFilter {
    std::array<double, 20> matrix{1, 0, 0, 0, 0,  0, 1, 0, 0, 0,  0, 0, 1, 0, 0,  0, 0, 0, 1, 0};

    // Brightness v adds v x 255 / 100 to R, G and B; hue turns the colour by h
    // degrees around the luminance axis (0.213, 0.715, 0.072), keeping luminance.
    static ColorMatrixFilter brightnessHue(double brightness, double hueDegrees);
};

}  // namespace rt
