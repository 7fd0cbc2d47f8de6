#pragma once
#include "PartModel.h"
#include "Rig.h"

#include <cstdint>
#include <vector>

namespace tovira::assets {

// A small CPU rasteriser for catalogue thumbnails: orthographic, depth-buffered,
// textured with soft front lighting, posed through the rig's linear-blend skinning.
class SoftRenderer {
public:
    struct Item {
        const GlbBuilder::Primitive* geometry;
        const rt::Image* picture;
        bool cutOut;
    };

    SoftRenderer(int width, int height, std::uint32_t backdrop);

    void add(const PartModel& model);
    void add(const Item& item) { items_.push_back(item); }
    // yawDegrees turns the figure about its vertical axis before the front view.
    rt::Image render(const Rig::Pose& pose, float yawDegrees, float margin = 0.08f) const;

private:
    int width_;
    int height_;
    std::uint32_t backdrop_;
    std::vector<Item> items_;
};

}  // namespace tovira::assets
