/*
 * Builds a grid of (segments + 1) squared vertices and joins each cell's corners into two
 * triangles, then wraps the geometry in a mesh whose single surface spans all the indices.
 */
#include "runtime/scene3d/Plane.h"

#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Mesh.h"

#include <stdexcept>

namespace rt {

std::shared_ptr<Mesh> makePlane(std::string name, float width, float height, int segments,
                                std::shared_ptr<Material> material)
{
    if (segments < 1)
        throw std::invalid_argument("makePlane(): segments must be at least 1, not " + std::to_string(segments));
    auto geometry = std::make_shared<Geometry>();
    // Neighbouring quads share vertices, so each side has one vertex more than it has quads.
    const int n = segments + 1;
    for (int row = 0; row < n; ++row) {
        const float v = static_cast<float>(row) / static_cast<float>(segments);
        for (int col = 0; col < n; ++col) {
            const float u = static_cast<float>(col) / static_cast<float>(segments);
            geometry->positions.emplace_back((u - 0.5f) * width, (0.5f - v) * height, 0.0f);
            geometry->uvs.emplace_back(u, v);
        }
    }
    for (int row = 0; row < segments; ++row) {
        for (int col = 0; col < segments; ++col) {
            // Vertices lie row by row, n apart. With 2 segments n is 3, and the quad at row 1,
            // column 0 has topLeft 3 and bottomLeft 6, giving triangles 3, 6, 7 and 3, 7, 4.
            const auto topLeft = static_cast<std::uint32_t>(row * n + col);
            const auto bottomLeft = static_cast<std::uint32_t>((row + 1) * n + col);
            // Counter-clockwise as the camera sees it from -Z.
            geometry->indices.insert(geometry->indices.end(),
                                     {topLeft, bottomLeft, bottomLeft + 1, topLeft, bottomLeft + 1, topLeft + 1});
        }
    }
    const auto count = static_cast<std::uint32_t>(geometry->indices.size());
    return std::make_shared<Mesh>(std::move(name), std::move(geometry),
                                  std::vector<Mesh::Surface>{{0, count, std::move(material)}});
}

}  // namespace rt
