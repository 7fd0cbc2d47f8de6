#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rt {

// One whole frame of a node's timeline. A component that is not set takes the
// node's rest value, so a track that only turns a joint keeps its rest offset;
// a frame with nothing set shows the rest pose.
struct Keyframe {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool hasTranslation = false;
    bool hasRotation = false;
    bool hasScale = false;

    bool empty() const { return !hasTranslation && !hasRotation && !hasScale; }
};

}  // namespace rt
