#pragma once

#include "runtime/scene3d/Node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rt {

class Geometry;

// A node with geometry drawn in one or more surfaces, each a run of triangles
// with its own material.
class Mesh : public Node {
public:
    struct Surface {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        std::shared_ptr<Material> material;
    };

    Mesh(std::string name, std::shared_ptr<Geometry> geometry, std::vector<Surface> surfaces);
    ~Mesh() override;

    NodeKind kind() const override { return NodeKind::Mesh; }
    const std::shared_ptr<Geometry>& geometry() const { return geometry_; }
    const std::vector<Surface>& surfaces() const { return surfaces_; }
    std::vector<std::shared_ptr<Material>> materials() const override;
    void setMaterial(std::size_t surface, std::shared_ptr<Material> material);
    // Every surface of this mesh that uses `old` (by identity) takes `replacement`.
    void replaceMaterialHere(const Material& old, const std::shared_ptr<Material>& replacement);

    // The engine never leaves meshes out by view culling; the flag records
    // whether a caller removed the mesh's bounding volume.
    bool cullable() const { return cullable_; }
    void setCullable(bool cullable) { cullable_ = cullable; }

private:
    std::shared_ptr<Geometry> geometry_;
    std::vector<Surface> surfaces_;
    bool cullable_ = true;
};

}  // namespace rt
