/*
 * Holds the joint table of the shared skeleton and derives the rest positions, glTF nodes, skin
 * and CPU skinning matrices from it. For export, addTo() must come first, because addSkin() needs
 * the node indices it returns. Rows must follow the Joint enum, with each parent before its
 * children, since the loops use a parent's result as soon as they reach the child.
 */
#include "Rig.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tovira::assets {

namespace {

// The offset is relative to the parent joint, and parent -1 marks the root.
struct JointInfo {
    const char* name;
    int parent;
    glm::vec3 local;
};

// Proportions of a 45-unit cartoon figure with a big head (head joint at 32, skull
// centre near 38.5).
const JointInfo kJoints[Rig::Count] = {
    {"rig_root", -1, {0.0f, 0.0f, 0.0f}},
    {"rig_spine", Rig::Root, {0.0f, 17.0f, 0.0f}},
    {"rig_chest", Rig::Spine, {0.0f, 6.5f, 0.0f}},
    {"rig_neck", Rig::Chest, {0.0f, 6.0f, 0.0f}},
    {"rig_head", Rig::Neck, {0.0f, 2.0f, 0.0f}},
    {"rig_jaw", Rig::Head, {0.0f, 4.0f, 2.5f}},
    {"rig_arm_L", Rig::Chest, {4.4f, 4.8f, 0.0f}},
    {"rig_fore_L", Rig::ArmL, {1.3f, -5.6f, 0.0f}},
    {"rig_hand_L", Rig::ForeL, {0.7f, -5.2f, 0.2f}},
    {"rig_arm_R", Rig::Chest, {-4.4f, 4.8f, 0.0f}},
    {"rig_fore_R", Rig::ArmR, {-1.3f, -5.6f, 0.0f}},
    {"rig_hand_R", Rig::ForeR, {-0.7f, -5.2f, 0.2f}},
    {"rig_thigh_L", Rig::Spine, {2.2f, -0.8f, 0.0f}},
    {"rig_calf_L", Rig::ThighL, {0.1f, -7.6f, 0.0f}},
    {"rig_foot_L", Rig::CalfL, {0.0f, -7.4f, 0.0f}},
    {"rig_thigh_R", Rig::Spine, {-2.2f, -0.8f, 0.0f}},
    {"rig_calf_R", Rig::ThighR, {-0.1f, -7.6f, 0.0f}},
    {"rig_foot_R", Rig::CalfR, {0.0f, -7.4f, 0.0f}},
};

}  // namespace

// Starts with identity rotations (w first), which is the rest pose.
Rig::Pose::Pose()
{
    rotation.fill(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

const char* Rig::name(int joint) { return kJoints[joint].name; }
int Rig::parent(int joint) { return kJoints[joint].parent; }
glm::vec3 Rig::localRest(int joint) { return kJoints[joint].local; }

// Sums offsets up to the root: the left foot ends at x = 2.2 + 0.1 = 2.3 and y = 17 - 0.8 - 7.6 -
// 7.4 = 1.2.
glm::vec3 Rig::worldRest(int joint)
{
    glm::vec3 p(0.0f);
    for (int j = joint; j >= 0; j = kJoints[j].parent)
        p += kJoints[j].local;
    return p;
}

std::array<int, Rig::Count> Rig::addTo(GlbBuilder& glb, int parentNode)
{
    std::array<int, Count> nodes{};
    for (int j = 0; j < Count; ++j) {
        // The root hangs under the caller's node; other joints look up a node made earlier in this
        // loop.
        int p = kJoints[j].parent < 0 ? parentNode : nodes[static_cast<std::size_t>(kJoints[j].parent)];
        nodes[static_cast<std::size_t>(j)] = glb.addNode(kJoints[j].name, p, kJoints[j].local);
    }
    return nodes;
}

int Rig::addSkin(GlbBuilder& glb, const std::array<int, Count>& nodes)
{
    std::vector<int> joints(nodes.begin(), nodes.end());
    std::vector<glm::mat4> inverseBinds;
    // With no rest rotations, the inverse bind is just a move by the negated rest position.
    for (int j = 0; j < Count; ++j)
        inverseBinds.push_back(glm::translate(glm::mat4(1.0f), -worldRest(j)));
    return glb.addSkin("rig", joints, inverseBinds, nodes[Root]);
}

std::array<glm::mat4, Rig::Count> Rig::skinMatrices(const Pose& pose)
{
    std::array<glm::mat4, Count> world{};
    std::array<glm::mat4, Count> skin{};
    for (int j = 0; j < Count; ++j) {
        // Only the root takes the pose's offset; its descendants inherit it through their parents'
        // matrices.
        glm::vec3 t = kJoints[j].local + (j == Root ? pose.rootOffset : glm::vec3(0.0f));
        glm::mat4 local = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(pose.rotation[static_cast<std::size_t>(j)]);
        world[static_cast<std::size_t>(j)] = kJoints[j].parent < 0 ? local : world[static_cast<std::size_t>(kJoints[j].parent)] * local;
        // Moves a vertex into joint space, then out by the posed joint, so the rest pose gives
        // identity matrices.
        skin[static_cast<std::size_t>(j)] = world[static_cast<std::size_t>(j)] * glm::translate(glm::mat4(1.0f), -worldRest(j));
    }
    return skin;
}

}  // namespace tovira::assets
