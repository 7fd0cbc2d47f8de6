#pragma once

#include "runtime/core/Signal.h"
#include "runtime/scene3d/Keyframe.h"
#include "runtime/scene3d/Label.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Material;
class Mesh;

enum class NodeKind { Node, Mesh, SkinnedMesh, Camera };
enum class PlayMode { Loop, Once };
enum class Space { Local, World };

// A named node of the 3D tree with a local transform, a draw layer, a
// visibility flag and its own keyframe timeline.
//
// Ownership: a parent holds its children; parent() is a back pointer. The tree
// is used from the loop thread only. Calls that act on "the node and its
// subtree" say so; the others act on this node alone.
//
// Timeline: whole frames from 0, one Keyframe per frame; labels are inclusive
// frame ranges. A playing node advances one frame per fixed update of the scene
// it is in; the first update after gotoAndPlay() shows the label's first frame.
class Node : public std::enable_shared_from_this<Node> {
public:
    explicit Node(std::string name);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::shared_ptr<Node> create(std::string name) { return std::make_shared<Node>(std::move(name)); }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    virtual NodeKind kind() const { return NodeKind::Node; }
    bool isMesh() const { return kind() == NodeKind::Mesh || kind() == NodeKind::SkinnedMesh; }
    // True for the root that the model reader made for one file.
    bool isModelRoot() const { return modelRoot_; }
    void setModelRoot(bool modelRoot) { modelRoot_ = modelRoot; }

    // --- tree ---
    Node* parent() const { return parent_; }
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    // Takes the node from its current parent first. Adding a node to itself or
    // to one of its descendants fails.
    void addChild(std::shared_ptr<Node> child);
    void removeChild(Node& child);
    // No-op without a parent. The caller must hold a reference if it wants the node kept.
    void removeFromParent();
    // This node or the first one below it with that name, pre-order.
    Node* find(std::string_view name);
    std::shared_ptr<Node> findShared(std::string_view name);
    // The first direct child that is a mesh.
    Mesh* firstChildMesh() const;
    // Pre-order over this node and its subtree. The visitor may change the tree:
    // each node's children are copied before they are visited.
    void visit(const std::function<void(Node&)>& visitor);

    // --- visibility and drawing layer ---
    // A hidden node hides its subtree.
    bool visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    int layer() const { return layer_; }
    // Sets the layer of the node and its subtree; a higher layer is drawn later.
    void setLayer(int layer);

    // --- transform ---
    const glm::mat4& localMatrix() const { return local_; }
    void setLocalMatrix(const glm::mat4& local) { local_ = local; }
    // Computed from the parents on every call, so it is right at once after any change.
    glm::mat4 worldMatrix() const;
    glm::vec3 position() const { return glm::vec3(local_[3]); }
    void setPosition(glm::vec3 position);
    // Euler angles in degrees, applied X then Y then Z; keeps the position, drops any scale.
    void setRotationDeg(glm::vec3 degrees);
    // The whole matrix of `source`, in its parent's space or in world space.
    // Copying a world matrix onto a node whose parent is not at identity
    // expresses it in that parent's space.
    void copyTransformFrom(const Node& source, Space space);
    // Turns the node about a world axis through a world point.
    void rotateAroundWorldAxis(glm::vec3 axis, float degrees, glm::vec3 pivot = glm::vec3(0.0f));
    // The pose held where the timeline has no key; also sets the local matrix.
    void setRest(glm::vec3 translation, glm::quat rotation, glm::vec3 scale);
    glm::mat4 restMatrix() const;

    // --- materials (meshes carry them; plain nodes have none) ---
    virtual std::vector<std::shared_ptr<Material>> materials() const { return {}; }
    // The first material of that name in this node or below, pre-order.
    std::shared_ptr<Material> findMaterial(std::string_view name);
    // Every use of `old` (by identity) in this node and below becomes `replacement`.
    void replaceMaterial(const Material& old, const std::shared_ptr<Material>& replacement);

    // --- timeline ---
    double currentFrame() const { return frame_; }
    int frameCount() const { return static_cast<int>(keys_.size()); }
    const std::vector<Keyframe>& keyframes() const { return keys_; }
    void setKeyframes(std::vector<Keyframe> keys);
    bool isPlaying() const { return playing_; }
    PlayMode playMode() const { return mode_; }
    // The label being played or last played, if any.
    const std::optional<Label>& currentLabel() const { return current_; }
    const std::vector<Label>& labels() const { return labels_; }
    // This node's label of that name.
    std::optional<Label> label(std::string_view name) const;
    // The largest frame count of this node and every node below it.
    int timelineLength() const;

    // Adds the label to the node and its subtree; a label of the same name is replaced.
    void addLabel(const Label& label);
    // This node loses its keyframes and labels, stops, goes to frame 0 and its
    // rest pose; a skinned mesh does the same to every node under its skeleton root.
    virtual void removeAnimation();
    // removeAnimation() on the node and every node below it.
    void removeAnimationTree();
    // Copies the keyframes of `source` (a tree matched node by node by name) onto
    // this node's subtree after the subtree's timeline, labels the appended range
    // on every node below, and stops the subtree. Source tracks shorter than the
    // longest one hold their last key; nodes without a match hold their rest pose.
    Label appendAnimation(Node& source, const std::string& labelName);

    // Each node of the subtree that has the label goes to its first frame and plays it.
    // Returns false when this node itself has no such label.
    bool gotoAndPlay(std::string_view labelName, PlayMode mode = PlayMode::Loop);
    // The node and its subtree go to the frame and stop.
    void gotoAndStop(double frame);
    // The node and its subtree continue their current label from the current frame.
    void play(PlayMode mode = PlayMode::Loop);
    // The node and its subtree continue their current label from the current
    // frame, each in the mode it last played: a range played once goes on once
    // (and still notifies its end); one that already reached its end stays.
    void resume();
    // The node and its subtree stop where they are; nothing is notified.
    void stop();
    // Called on the update at which a range played once reaches its last frame.
    // The listener stays until its connection is disconnected.
    Connection onAnimationComplete(std::function<void(Node&)> listener);

    // One fixed update of this node alone; true when a once-range just ended.
    bool advanceFrame();
    // Notifies the completion listeners.
    void notifyComplete();

protected:
    // Shows the timeline's pose for the current frame.
    void applyFrame();

private:
    void collectAnimated(std::vector<Node*>& out);
    void setFrameAndStop(double frame);

    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    bool modelRoot_ = false;
    bool visible_ = true;
    int layer_ = 0;

    glm::mat4 local_{1.0f};
    glm::vec3 restT_{0.0f};
    glm::quat restR_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 restS_{1.0f};

    std::vector<Keyframe> keys_;
    std::vector<Label> labels_;
    std::optional<Label> current_;
    double frame_ = 0;
    bool playing_ = false;
    bool holdFirstFrame_ = false;
    PlayMode mode_ = PlayMode::Loop;
    Signal<Node&> complete_;
};

}  // namespace rt
