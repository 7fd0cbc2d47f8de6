/*
 * Ties shared geometry to the surfaces drawn from it and lets callers swap materials by surface
 * index or by identity.
 */
#include "runtime/scene3d/Mesh.h"

#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"

#include <stdexcept>

namespace rt {

Mesh::Mesh(std::string name, std::shared_ptr<Geometry> geometry, std::vector<Surface> surfaces)
    : Node(std::move(name)), geometry_(std::move(geometry)), surfaces_(std::move(surfaces))
{
    // The parameter was moved into Node, so the message must read the stored name.
    if (!geometry_)
        throw std::invalid_argument("Mesh::Mesh(): null geometry for \"" + this->name() + "\"");
}

Mesh::~Mesh() = default;

std::vector<std::shared_ptr<Material>> Mesh::materials() const
{
    std::vector<std::shared_ptr<Material>> out;
    out.reserve(surfaces_.size());
    // Keeps surface order, nulls and repeats, so an index here also fits setMaterial().
    for (const auto& s : surfaces_)
        out.push_back(s.material);
    return out;
}

void Mesh::setMaterial(std::size_t surface, std::shared_ptr<Material> material)
{
    if (surface >= surfaces_.size())
        throw std::out_of_range("Mesh::setMaterial(): no surface " + std::to_string(surface) + " on \"" + name() +
                                "\"");
    surfaces_[surface].material = std::move(material);
}

void Mesh::replaceMaterialHere(const Material& old, const std::shared_ptr<Material>& replacement)
{
    // Only the address of `old` is used, so dropping its last reference midway doesn't disturb the
    // comparison.
    for (auto& s : surfaces_)
        if (s.material.get() == &old)
            s.material = replacement;
}

}  // namespace rt
