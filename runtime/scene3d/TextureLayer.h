/*
 * Pairs a shared texture with the scale and shift applied to its coordinates. The setters change
 * this layer's mapping and leave the texture alone, so layers sharing one picture can each place
 * it differently.
 */
#pragma once

#include "runtime/scene3d/MaterialLayer.h"

#include <glm/glm.hpp>

#include <memory>

namespace rt {

class Texture;

// A picture mapped by uv' = uv * repeat + offset, v = 0 being the picture's top row.
class TextureLayer final : public MaterialLayer {
public:
    // The defaults leave uv unchanged; with repeat 2 and offset 0.5, u = 0.25 becomes 1.0.
    explicit TextureLayer(std::shared_ptr<Texture> texture, glm::vec2 repeat = glm::vec2(1.0f),
                          glm::vec2 offset = glm::vec2(0.0f))
        : texture_(std::move(texture)), repeat_(repeat), offset_(offset)
    {
    }

    Kind kind() const override { return Kind::Texture; }
    const std::shared_ptr<Texture>& texture() const { return texture_; }
    glm::vec2 repeat() const { return repeat_; }
    glm::vec2 offset() const { return offset_; }
    void setRepeat(glm::vec2 repeat) { repeat_ = repeat; }
    void setOffset(glm::vec2 offset) { offset_ = offset; }

private:
    std::shared_ptr<Texture> texture_;
    glm::vec2 repeat_;
    glm::vec2 offset_;
};

}  // namespace rt
