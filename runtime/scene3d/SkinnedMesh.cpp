/*
 * Ties a mesh to joint nodes it does not own and turns their current world matrices into the list
 * of matrices that deforms it. setSkin() keeps joints and inverse binds parallel by index, and
 * jointMatrices() relies on that.
 */
#include "runtime/scene3d/SkinnedMesh.h"

#include <stdexcept>

namespace rt {

SkinnedMesh::SkinnedMesh(std::string name, std::shared_ptr<Geometry> geometry, std::vector<Surface> surfaces)
    : Mesh(std::move(name), std::move(geometry), std::move(surfaces))
{
}

void SkinnedMesh::setSkin(std::vector<std::weak_ptr<Node>> joints, std::vector<glm::mat4> inverseBinds,
                          std::weak_ptr<Node> skeletonRoot)
{
    // Both checks come before any member changes, so a rejected skin leaves the earlier one whole.
    if (joints.size() > static_cast<std::size_t>(kMaxJoints))
        throw std::invalid_argument("SkinnedMesh::setSkin(): " + std::to_string(joints.size()) +
                                    " joints, at most " + std::to_string(kMaxJoints));
    if (inverseBinds.size() != joints.size())
        throw std::invalid_argument("SkinnedMesh::setSkin(): " + std::to_string(inverseBinds.size()) +
                                    " inverse bind matrices for " + std::to_string(joints.size()) + " joints");
    joints_ = std::move(joints);
    inverseBinds_ = std::move(inverseBinds);
    skeletonRoot_ = std::move(skeletonRoot);
}

void SkinnedMesh::removeAnimation()
{
    Mesh::removeAnimation();
    if (auto root = skeletonRoot_.lock()) {
        // The qualified call skips virtual dispatch, so another skinned mesh under this root does
        // not start a walk of its own skeleton.
        root->visit([this](Node& node) {
            if (&node != this)
                node.Node::removeAnimation();
        });
    }
}

std::vector<glm::mat4> SkinnedMesh::jointMatrices() const
{
    std::vector<glm::mat4> out(joints_.size(), glm::mat4(1.0f));
    // An expired joint keeps its slot, so the joints after it keep their indices.
    for (std::size_t i = 0; i < joints_.size(); ++i)
        if (auto joint = joints_[i].lock())
            out[i] = joint->worldMatrix() * inverseBinds_[i];
    return out;
}

}  // namespace rt
