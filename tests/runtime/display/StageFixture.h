#pragma once

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Stage.h"

#include <memory>
#include <string>
#include <vector>

namespace rt::testing {

// A stage on a manual clock whose screen is the design size (1 pixel per unit)
// unless the test sets another one.
struct StageFixture {
    ManualClock clock;
    Loop loop{clock};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(loop);

    // The 2D layer's pixel at a screen position, unpremultiplied 0xAARRGGBB.
    std::uint32_t layerPixel(int x, int y) const
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(stage->layerPixels() + y * stage->layerStride());
        const std::uint32_t w = row[x];
        const std::uint32_t a = w >> 24;
        if (a == 0 || a == 255)
            return w;
        auto un = [&](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        return (a << 24) | (un((w >> 16) & 255) << 16) | (un((w >> 8) & 255) << 8) | un(w & 255);
    }

    void tap(double x, double y)
    {
        stage->handlePointerDown(x, y);
        stage->handlePointerUp(x, y);
    }
};

// Records "type@name" for every event heard, in order.
struct EventLog {
    std::vector<std::string> entries;
};

}  // namespace rt::testing
