/*
 * Checks mesh data held in parallel arrays and uploads it to OpenGL ES the first time it is bound.
 * That first bind interleaves the arrays into one vertex buffer and records the layout in a vertex
 * array object; later binds only select that object, so changes made to the arrays afterwards do
 * not reach the GPU. The destructor hands the GL names to the deleter taken at upload.
 */
#include "runtime/scene3d/Geometry.h"

#include <GLES3/gl3.h>

#include <cstddef>

namespace rt {

namespace {
// One interleaved vertex; the attribute pointers in bind() take their offsets from this layout.
// Joint numbers are stored as floats, like the rest.
struct Vertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 joints;
    glm::vec4 weights;
};
}  // namespace

Geometry::~Geometry()
{
    deleter_.release(GlObject::VertexArray, vao_);
    deleter_.release(GlObject::Buffer, buffers_[0]);
    deleter_.release(GlObject::Buffer, buffers_[1]);
}

// Returns an empty string when the data is usable, otherwise the first problem found. Texture
// coordinates and joints may be absent, but if present must match the vertex count.
std::string Geometry::validate() const
{
    const std::size_t n = positions.size();
    if (n == 0)
        return "no vertices";
    if (!uvs.empty() && uvs.size() != n)
        return "texture coordinates do not match the vertices";
    if (!joints.empty() && (joints.size() != n || weights.size() != n))
        return "joint influences do not match the vertices";
    if (indices.size() % 3 != 0)
        return "index count is not a multiple of 3";
    // With 4 vertices the valid indices are 0 to 3, so 4 is reported.
    for (std::uint32_t i : indices)
        if (i >= n)
            return "index " + std::to_string(i) + " beyond " + std::to_string(n) + " vertices";
    return {};
}

void Geometry::bind()
{
    if (vao_ != 0) {
        glBindVertexArray(vao_);
        return;
    }
    std::vector<Vertex> vertices(positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position = positions[i];
        // Absent attributes are filled with zeros, so all meshes share one layout.
        vertices[i].uv = i < uvs.size() ? uvs[i] : glm::vec2(0.0f);
        vertices[i].joints = i < joints.size() ? joints[i] : glm::vec4(0.0f);
        vertices[i].weights = i < weights.size() ? weights[i] : glm::vec4(0.0f);
    }
    deleter_ = GlDeleter::current();
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(2, buffers_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array object records this binding, so it must already be bound here.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, joints)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, weights)));
}

}  // namespace rt
