#pragma once
#include "PartModel.h"

#include <cstdint>
#include <vector>

namespace tovira::assets {

// Writes a part model as GLB (not yet scrambled): root node named by the code, the
// meshes as its first children in order, then the shared rig. No keyframes.
class ModelWriter {
public:
    static std::vector<std::uint8_t> glb(const PartModel& model);
};

}  // namespace tovira::assets
