/*
 * Builds one matrix that turns hue by an angle and adds the same brightness offset to each colour
 * row.
 */
#include "runtime/display/ColorMatrixFilter.h"

#include <cmath>
#include <numbers>

namespace rt {

ColorMatrixFilter ColorMatrixFilter::brightnessHue(double brightness, double hueDegrees)
{
    constexpr double lr = 0.213, lg = 0.715, lb = 0.072;
    const double h = hueDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(h), s = std::sin(h);
    const double off = brightness * 255.0 / 100.0;
    ColorMatrixFilter f;
    // The first three factors of each colour row sum to 1 at any angle, so greys stay grey. Hue 0
    // leaves the identity, and brightness 20 adds 51.
    f.matrix = {lr + c * (1 - lr) + s * (-lr),  lg + c * (-lg) + s * (-lg),     lb + c * (-lb) + s * (1 - lb), 0, off,
                lr + c * (-lr) + s * 0.143,     lg + c * (1 - lg) + s * 0.140,  lb + c * (-lb) + s * (-0.283), 0, off,
                lr + c * (-lr) + s * (-(1 - lr)), lg + c * (-lg) + s * lg,      lb + c * (1 - lb) + s * lb,    0, off,
                0, 0, 0, 1, 0};
    return f;
}

}  // namespace rt
