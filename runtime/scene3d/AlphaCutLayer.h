#pragma once

#include "runtime/scene3d/MaterialLayer.h"

namespace rt {

// Discards every pixel whose alpha is below the threshold.
class AlphaCutLayer final : public MaterialLayer {
public:
    explicit AlphaCutLayer(float threshold = 0.5f) : threshold_(threshold) {}

    Kind kind() const override { return Kind::AlphaCut; }
    float threshold() const { return threshold_; }

private:
    float threshold_;
};

}  // namespace rt
