#pragma once

#include "runtime/scene3d/MaterialLayer.h"

#include <cstdint>

namespace rt {

// A plain colour, 0xRRGGBB with a separate alpha in 0..1.
class ColorLayer final : public MaterialLayer {
public:
    explicit ColorLayer(std::uint32_t rgb, float alpha = 1.0f) : rgb_(rgb & 0xFFFFFFu), alpha_(alpha) {}

    Kind kind() const override { return Kind::Color; }
    std::uint32_t rgb() const { return rgb_; }
    float alpha() const { return alpha_; }

private:
    std::uint32_t rgb_;
    float alpha_;
};

}  // namespace rt
