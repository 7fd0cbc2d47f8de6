#include "runtime/scene3d/Geometry.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstddef>

namespace rt {

namespace {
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
    for (std::uint32_t i : indices)
        if (i >= n)
            return "index " + std::to_string(i) + " beyond " + std::to_string(n) + " vertices";
    return {};
}

const std::vector<Geometry::Box>& Geometry::boxes() const
{
    if (boxesMade_)
        return boxes_;
    boxesMade_ = true;
    if (!skinned()) {
        Box all;
        for (const glm::vec3& p : positions) {
            all.low = glm::min(all.low, p);
            all.high = glm::max(all.high, p);
        }
        if (!all.empty())
            boxes_.push_back(all);
        return boxes_;
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[i][k];
            if (w <= 0.0f)
                continue;
            sum += w;
            const auto joint = static_cast<std::size_t>(joints[i][k]);
            if (joint >= boxes_.size())
                boxes_.resize(joint + 1);
            boxes_[joint].low = glm::min(boxes_[joint].low, positions[i]);
            boxes_[joint].high = glm::max(boxes_[joint].high, positions[i]);
        }
        if (std::abs(sum - 1.0f) > 1e-3f) {
            boxes_.clear();
            break;
        }
    }
    return boxes_;
}

std::optional<glm::vec4> windowBounds(const Geometry& geometry, const std::vector<glm::mat4>& joints,
                                      const glm::mat4& world, const glm::mat4& viewProjection, glm::vec2 viewport)
{
    const std::vector<Geometry::Box>& boxes = geometry.boxes();
    if (boxes.empty())
        return std::nullopt;
    glm::vec2 low(std::numeric_limits<float>::max());
    glm::vec2 high(std::numeric_limits<float>::lowest());
    for (std::size_t j = 0; j < boxes.size(); ++j) {
        const Geometry::Box& box = boxes[j];
        if (box.empty())
            continue;
        glm::mat4 model = world;
        if (!joints.empty()) {
            if (j >= joints.size())
                return std::nullopt;
            // The vertex shader takes the joint's top three rows, as an affine map.
            model = joints[j];
            model[0][3] = model[1][3] = model[2][3] = 0.0f;
            model[3][3] = 1.0f;
        }
        const glm::mat4 toClip = viewProjection * model;
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 corner((c & 1) ? box.high.x : box.low.x, (c & 2) ? box.high.y : box.low.y,
                                   (c & 4) ? box.high.z : box.low.z);
            const glm::vec4 clip = toClip * glm::vec4(corner, 1.0f);
            if (clip.w <= 1e-5f)
                return std::nullopt;
            const glm::vec2 pixel = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * viewport;
            low = glm::min(low, pixel);
            high = glm::max(high, pixel);
        }
    }
    if (low.x > high.x)
        return std::nullopt;
    return glm::vec4(low, high);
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
