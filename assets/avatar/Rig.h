#pragma once
#include "GlbBuilder.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <string>
#include <vector>

namespace tovira::assets {

// The one skeleton every part and every motion shares. Rest pose: translations only
// (no rest rotations), so a motion's rotation track is the joint's whole rotation.
// glTF axes: the figure stands on y = 0 and faces +Z; its left side is +X.
class Rig {
public:
    enum Joint {
        Root, Spine, Chest, Neck, Head, Jaw,
        ArmL, ForeL, HandL, ArmR, ForeR, HandR,
        ThighL, CalfL, FootL, ThighR, CalfR, FootR,
        Count
    };
    struct Pose {
        std::array<glm::quat, Count> rotation;
        glm::vec3 rootOffset{0.0f};
        Pose();
    };

    static const char* name(int joint);
    static int parent(int joint);
    static glm::vec3 localRest(int joint);
    static glm::vec3 worldRest(int joint);

    // Adds the joint nodes under parent; returns node index per joint.
    static std::array<int, Count> addTo(GlbBuilder& glb, int parent);
    static int addSkin(GlbBuilder& glb, const std::array<int, Count>& nodes);
    // Skin matrices (pose world * inverse bind) for the CPU renderer.
    static std::array<glm::mat4, Count> skinMatrices(const Pose& pose);
};

}  // namespace tovira::assets
