#pragma once

#include "runtime/scene3d/Mesh.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace rt {

// A mesh deformed on the GPU by up to kMaxJoints joints, four per vertex. The
// joints are nodes of the same tree, held weakly; a vertex's world position is
// the weighted sum of (joint world matrix x inverse bind matrix) x position, so
// the mesh node's own transform does not move it.
class SkinnedMesh final : public Mesh {
public:
    static constexpr int kMaxJoints = 64;

    SkinnedMesh(std::string name, std::shared_ptr<Geometry> geometry, std::vector<Surface> surfaces);

    NodeKind kind() const override { return NodeKind::SkinnedMesh; }

    // Fails when there are more than kMaxJoints joints or the counts differ.
    void setSkin(std::vector<std::weak_ptr<Node>> joints, std::vector<glm::mat4> inverseBinds,
                 std::weak_ptr<Node> skeletonRoot);
    const std::vector<std::weak_ptr<Node>>& joints() const { return joints_; }
    const std::vector<glm::mat4>& inverseBinds() const { return inverseBinds_; }
    Node* skeletonRoot() const { return skeletonRoot_.lock().get(); }

    // Also clears the timeline of every node under the skeleton root.
    void removeAnimation() override;

    // World matrix x inverse bind of each joint; a joint that is gone counts as identity.
    std::vector<glm::mat4> jointMatrices() const;

private:
    std::vector<std::weak_ptr<Node>> joints_;
    std::vector<glm::mat4> inverseBinds_;
    std::weak_ptr<Node> skeletonRoot_;
};

}  // namespace rt
