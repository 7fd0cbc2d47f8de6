#pragma once

namespace rt {

// Per-channel multipliers and offsets on unpremultiplied 0..255 values.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;
};

}  // namespace rt
