#pragma once

#include "runtime/gpu/GlContext.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <limits>
#include <optional>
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

    // Boxes around the vertices, made on first use as the GL copy is: for
    // skinned geometry one per joint index, around the vertices that joint
    // moves (empty for a joint that moves none); otherwise one around them all.
    // None when a skinned vertex's weights do not add up to one, since such a
    // blend can land anywhere.
    struct Box {
        glm::vec3 low{std::numeric_limits<float>::max()};
        glm::vec3 high{std::numeric_limits<float>::lowest()};
        bool empty() const { return low.x > high.x; }
    };
    const std::vector<Box>& boxes() const;

private:
    mutable std::vector<Box> boxes_;
    mutable bool boxesMade_ = false;
    unsigned vao_ = 0;
    unsigned buffers_[2] = {0, 0};
    GlDeleter deleter_;
};

// The window pixels (x0, y0, x1, y1, from the viewport's lower-left corner as
// GL counts them) that `geometry`'s triangles can cover when drawn with these
// `joints` (skinned; empty otherwise) or with `world`. A skinned vertex is a
// weighted mean of where its joints take it, so it lies in the box around where
// each joint takes the corners of its own box. Null when there is no bound: a
// corner at or behind the eye, or weights that give none.
std::optional<glm::vec4> windowBounds(const Geometry& geometry, const std::vector<glm::mat4>& joints,
                                      const glm::mat4& world, const glm::mat4& viewProjection, glm::vec2 viewport);

}  // namespace rt
