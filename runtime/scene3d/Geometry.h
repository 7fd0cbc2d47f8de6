#pragma once

#include "runtime/gpu/GlContext.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Vertex and index data of one mesh, on the CPU until the first drawing uploads
// it (a context must then be current). Joint indices and weights are present
// for skinned meshes only: four influences per vertex.
class Geometry {
public:
    Geometry() = default;
    ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<std::uint32_t> indices;

    // A run of `indices` whose triangles make closed shells: every edge joins
    // exactly two triangles that cross it in opposite directions, between
    // vertices that always move together. Seen from outside, a shell hides its
    // own back faces behind its front faces, so they need not be drawn while
    // every surface the shell has triangles in is drawn opaque.
    struct Shell {
        std::uint32_t firstIndex = 0;
        std::uint32_t indexCount = 0;
        std::uint64_t surfaces = 0;  // bit i: the shell has triangles in surface i
        bool outward = true;         // its counter-clockwise faces face out
    };
    // Found once when a model is read, in index order; empty for geometry made
    // otherwise, which is drawn as its materials say.
    std::vector<Shell> shells;

    bool skinned() const { return !joints.empty() && joints.size() == positions.size(); }
    // Checks the arrays against each other; an empty text means usable.
    std::string validate() const;

    // Binds the vertex array, uploading on first use. Context must be current.
    void bind();

private:
    unsigned vao_ = 0;
    unsigned buffers_[2] = {0, 0};
    GlDeleter deleter_;
};

}  // namespace rt
