#pragma once
#include "GlbBuilder.h"
#include "runtime/media/Image.h"

#include <string>
#include <vector>

namespace tovira::assets {

// One material of a mesh: its name, the file name of its embedded picture (the suffix
// picks PNG or JPEG) and the triangles that wear it.
struct PartSurface {
    std::string material;
    std::string picture;
    rt::Image image;
    GlbBuilder::Primitive geometry;
};

struct PartMesh {
    std::string name;
    std::vector<PartSurface> surfaces;
    glm::vec3 translation{0.0f};  // plain meshes only; skinned meshes stay at the origin
};

// A part model before it is written: meshes are the root's first children, in order,
// followed by the shared skeleton when any mesh is skinned.
struct PartModel {
    std::string code;
    std::vector<PartMesh> meshes;
};

}  // namespace tovira::assets
