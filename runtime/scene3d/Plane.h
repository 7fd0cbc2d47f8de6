#pragma once

#include <memory>
#include <string>

namespace rt {

class Material;
class Mesh;

// A flat rectangle centred on its origin in its local XY plane, facing -Z (the
// camera looks along +Z), split into segments x segments quads. Texture
// coordinate (0, 0) is its top-left corner and (1, 1) its bottom-right.
std::shared_ptr<Mesh> makePlane(std::string name, float width, float height, int segments,
                                std::shared_ptr<Material> material);

}  // namespace rt
