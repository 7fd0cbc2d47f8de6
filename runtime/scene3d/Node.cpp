/*
 * Implements a tree of transforms in which each node runs its own keyframe timeline. Shared
 * pointers own the children, while addChild(), removeChild() and the destructor keep the plain
 * parent_ pointers in step. Timeline calls change frame_ and the play state, then applyFrame()
 * turns the frame into local_, which worldMatrix() chains through the parents. gotoAndPlay() has
 * to choose a label before play(), resume() or advanceFrame() has an effect. advanceFrame() only
 * reports the end of a once-range; its caller is left to call notifyComplete().
 */
#include "runtime/scene3d/Node.h"

#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace rt {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node()
{
    // Children held elsewhere outlive this node, so their back pointers must not keep its address.
    for (auto& child : children_)
        child->parent_ = nullptr;
}

void Node::addChild(std::shared_ptr<Node> child)
{
    if (!child)
        throw std::invalid_argument("Node::addChild(): null child");
    // Runs before anything is detached, so a refused call leaves both trees as they were. The walk
    // starts at this node, which also catches adding it to itself.
    for (const Node* n = this; n != nullptr; n = n->parent_)
        if (n == child.get())
            throw std::invalid_argument("Node::addChild(): \"" + child->name_ +
                                        "\" would become its own descendant");
    // The by-value pointer keeps the child alive between parents. Adding a child again to the same
    // parent moves it to the end of the list.
    if (child->parent_ != nullptr)
        child->parent_->removeChild(*child);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void Node::removeChild(Node& child)
{
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const std::shared_ptr<Node>& c) { return c.get() == &child; });
    if (it == children_.end())
        return;
    // Keep the child alive until it no longer points here.
    std::shared_ptr<Node> keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
}

void Node::removeFromParent()
{
    if (parent_ != nullptr)
        parent_->removeChild(*this);
}

Node* Node::find(std::string_view name)
{
    if (name_ == name)
        return this;
    for (const auto& child : children_)
        if (Node* found = child->find(name))
            return found;
    return nullptr;
}

std::shared_ptr<Node> Node::findShared(std::string_view name)
{
    Node* found = find(name);
    // shared_from_this() throws unless a shared_ptr owns the node found.
    return found ? found->shared_from_this() : nullptr;
}

Mesh* Node::firstChildMesh() const
{
    for (const auto& child : children_)
        if (child->isMesh())
            return static_cast<Mesh*>(child.get());
    return nullptr;
}

void Node::visit(const std::function<void(Node&)>& visitor)
{
    // A strong reference keeps this node alive if the visitor detaches it.
    std::shared_ptr<Node> keep = weak_from_this().lock();
    visitor(*this);
    // Copied after the visitor has run here, so children it adds to this node are visited too. A
    // sibling removed later, while the copy is being walked, is still visited.
    const std::vector<std::shared_ptr<Node>> snapshot = children_;
    for (const auto& child : snapshot)
        child->visit(visitor);
}

void Node::setLayer(int layer)
{
    layer_ = layer;
    for (const auto& child : children_)
        child->setLayer(layer);
}

glm::mat4 Node::worldMatrix() const
{
    glm::mat4 world = local_;
    // Each parent multiplies on the left, giving root * ... * parent * local.
    for (const Node* p = parent_; p != nullptr; p = p->parent_)
        world = p->local_ * world;
    return world;
}

void Node::setPosition(glm::vec3 position)
{
    local_[3] = glm::vec4(position, 1.0f);
}

void Node::setRotationDeg(glm::vec3 degrees)
{
    const glm::vec3 position = this->position();
    glm::mat4 m(1.0f);
    // glm::rotate multiplies on the right, so m becomes Z * Y * X and the X turn reaches a point
    // first. With (90, 0, 90), +Y turns to +Z about X and then stays there during the Z turn.
    m = glm::rotate(m, glm::radians(degrees.z), glm::vec3(0, 0, 1));
    m = glm::rotate(m, glm::radians(degrees.y), glm::vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(degrees.x), glm::vec3(1, 0, 0));
    m[3] = glm::vec4(position, 1.0f);
    local_ = m;
}

void Node::copyTransformFrom(const Node& source, Space space)
{
    if (space == Space::Local) {
        local_ = source.local_;
        return;
    }
    const glm::mat4 world = source.worldMatrix();
    // Cancels the parent's world matrix so that worldMatrix() yields the source's. This needs an
    // invertible parent matrix; a zero scale on an axis has no inverse.
    local_ = parent_ ? glm::inverse(parent_->worldMatrix()) * world : world;
}

void Node::rotateAroundWorldAxis(glm::vec3 axis, float degrees, glm::vec3 pivot)
{
    if (glm::length(axis) == 0.0f)
        throw std::invalid_argument("Node::rotateAroundWorldAxis(): zero axis");
    glm::mat4 turn(1.0f);
    // Read from the last call back: the pivot moves to the origin, the turn happens, and the pivot
    // moves back. A half turn about Y with pivot (1, 0, 0) takes x = 3 to 2, then -2, then -1.
    turn = glm::translate(turn, pivot);
    turn = glm::rotate(turn, glm::radians(degrees), glm::normalize(axis));
    turn = glm::translate(turn, -pivot);
    const glm::mat4 world = turn * worldMatrix();
    local_ = parent_ ? glm::inverse(parent_->worldMatrix()) * world : world;
}

void Node::setRest(glm::vec3 translation, glm::quat rotation, glm::vec3 scale)
{
    restT_ = translation;
    restR_ = rotation;
    restS_ = scale;
    // Shows the rest pose even on a node with keyframes, until the next applyFrame().
    local_ = restMatrix();
}

glm::mat4 Node::restMatrix() const
{
    return glm::translate(glm::mat4(1.0f), restT_) * glm::mat4_cast(restR_) * glm::scale(glm::mat4(1.0f), restS_);
}

std::shared_ptr<Material> Node::findMaterial(std::string_view name)
{
    // Surfaces may hold null materials, which are skipped.
    for (const auto& material : materials())
        if (material && material->name() == name)
            return material;
    for (const auto& child : children_)
        if (auto found = child->findMaterial(name))
            return found;
    return nullptr;
}

void Node::replaceMaterial(const Material& old, const std::shared_ptr<Material>& replacement)
{
    visit([&](Node& node) {
        if (node.isMesh())
            static_cast<Mesh&>(node).replaceMaterialHere(old, replacement);
    });
}

void Node::setKeyframes(std::vector<Keyframe> keys)
{
    keys_ = std::move(keys);
    // The current frame and play state are kept. With an empty list applyFrame() returns early and
    // the last matrix stays.
    applyFrame();
}

std::optional<Label> Node::label(std::string_view name) const
{
    for (const auto& l : labels_)
        if (l.name == name)
            return l;
    return std::nullopt;
}

int Node::timelineLength() const
{
    int longest = frameCount();
    for (const auto& child : children_)
        longest = std::max(longest, child->timelineLength());
    return longest;
}

void Node::addLabel(const Label& label)
{
    // current_ is a copy, so a node already playing this label keeps the old range until the next
    // gotoAndPlay().
    auto it = std::find_if(labels_.begin(), labels_.end(), [&](const Label& l) { return l.name == label.name; });
    if (it != labels_.end())
        *it = label;
    else
        labels_.push_back(label);
    for (const auto& child : children_)
        child->addLabel(label);
}

void Node::removeAnimation()
{
    keys_.clear();
    labels_.clear();
    current_.reset();
    playing_ = false;
    holdFirstFrame_ = false;
    frame_ = 0;
    // Set directly because applyFrame() does nothing without keys. The play mode and completion
    // listeners are kept.
    local_ = restMatrix();
}

void Node::removeAnimationTree()
{
    visit([](Node& node) { node.removeAnimation(); });
}

void Node::collectAnimated(std::vector<Node*>& out)
{
    out.push_back(this);
    for (const auto& child : children_)
        child->collectAnimated(out);
}

Label Node::appendAnimation(Node& source, const std::string& labelName)
{
    std::vector<Node*> targets;
    collectAnimated(targets);
    std::vector<Node*> sources;
    source.collectAnimated(sources);

    // The longest target track sets one common start. With target tracks of 10 and 4 frames and a
    // longest source track of 5, the offset is 10 and the label is (10, 14).
    int offset = 0;
    for (const Node* n : targets)
        offset = std::max(offset, n->frameCount());
    int length = 0;
    std::unordered_map<std::string_view, const Node*> byName;
    for (const Node* n : sources) {
        length = std::max(length, n->frameCount());
        byName.try_emplace(n->name_, n);  // the first in pre-order wins
    }
    // A source without keyframes still gives a one-frame range, so the label is valid.
    const int span = std::max(length, 1);
    const Label label{labelName, offset, offset + span - 1};

    for (Node* target : targets) {
        std::vector<Keyframe> keys = target->keys_;
        // Never cuts keys, since offset is at least this track's length. Shorter tracks are padded
        // with empty keys, which show the rest pose.
        keys.resize(static_cast<std::size_t>(offset));
        auto match = byName.find(target->name_);
        // A node that matches itself gets empty keys instead of its own track again.
        const Node* from = match != byName.end() && match->second != target ? match->second : nullptr;
        for (int f = 0; f < span; ++f) {
            if (from != nullptr && !from->keys_.empty()) {
                // For a span of 5, a three-key track gives keys 0, 1, 2, 2, 2.
                const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(f), from->keys_.size() - 1);
                keys.push_back(from->keys_[at]);
            } else {
                keys.push_back(Keyframe{});
            }
        }
        target->keys_ = std::move(keys);
        auto it = std::find_if(target->labels_.begin(), target->labels_.end(),
                               [&](const Label& l) { return l.name == labelName; });
        if (it != target->labels_.end())
            *it = label;
        else
            target->labels_.push_back(label);
    }
    stop();
    // Each target now has at least one key, so this overwrites a local matrix set by hand, even on
    // nodes that had no track before.
    for (Node* target : targets)
        target->applyFrame();
    return label;
}

bool Node::gotoAndPlay(std::string_view labelName, PlayMode mode)
{
    const bool found = label(labelName).has_value();
    // Nodes without the label are left as they are, including any that are playing another one.
    visit([&](Node& node) {
        auto l = node.label(labelName);
        if (!l)
            return;
        node.current_ = *l;
        node.mode_ = mode;
        node.frame_ = l->from;
        node.playing_ = true;
        node.holdFirstFrame_ = true;
        node.applyFrame();
    });
    return found;
}

void Node::setFrameAndStop(double frame)
{
    // current_ is kept, so play() can later continue the label from this frame.
    frame_ = frame;
    playing_ = false;
    holdFirstFrame_ = false;
    applyFrame();
}

void Node::gotoAndStop(double frame)
{
    visit([&](Node& node) { node.setFrameAndStop(frame); });
}

void Node::play(PlayMode mode)
{
    visit([&](Node& node) {
        if (!node.current_)
            return;
        node.mode_ = mode;
        // After a once-range (10, 14) has ended, looping wraps from 14 to 10 on the next update,
        // while Once completes again at 14.
        node.playing_ = true;
        // Playing on from where it stopped: the next update moves on.
        node.holdFirstFrame_ = false;
    });
}

void Node::resume()
{
    visit([](Node& node) {
        if (!node.current_)
            return;
        if (node.mode_ == PlayMode::Once && node.frame_ >= node.current_->to)
            return;
        node.playing_ = true;
        node.holdFirstFrame_ = false;
    });
}

void Node::stop()
{
    visit([](Node& node) {
        node.playing_ = false;
        node.holdFirstFrame_ = false;
    });
}

Connection Node::onAnimationComplete(std::function<void(Node&)> listener)
{
    return complete_.connect(std::move(listener));
}

bool Node::advanceFrame()
{
    if (!playing_ || !current_)
        return false;
    const Label& range = *current_;
    // Without the hold, the first update after gotoAndPlay() would step past the label's first
    // frame before it was shown.
    if (holdFirstFrame_)
        holdFirstFrame_ = false;
    else
        frame_ += 1.0;
    bool completed = false;
    if (mode_ == PlayMode::Loop) {
        // For (10, 14), stepping to 15 wraps to 10. The lower test catches a frame set before the
        // range; Once has no such test and plays up from there.
        if (frame_ > range.to || frame_ < range.from)
            frame_ = range.from;
    } else if (frame_ >= range.to) {
        // Ends on the update that reaches the last frame, not the one after, so a one-frame range
        // completes on its first update. The clamp covers a frame already past the end.
        frame_ = range.to;
        playing_ = false;
        completed = true;
    }
    applyFrame();
    return completed;
}

void Node::notifyComplete()
{
    // Holds the node through emit() in case a listener drops the last reference. lock() gives null
    // instead of throwing when no shared_ptr owns the node.
    std::shared_ptr<Node> keep = weak_from_this().lock();
    complete_.emit(*this);
}

void Node::applyFrame()
{
    // Nodes without keys keep whatever matrix was set on them.
    if (keys_.empty())
        return;
    // Poses are not interpolated: frame 2.7 shows key 2. Flooring before the range test sends -0.5
    // to -1 and so to the rest pose, where a plain cast would give key 0.
    const double f = std::floor(frame_);
    if (f < 0 || f >= static_cast<double>(keys_.size())) {
        local_ = restMatrix();
        return;
    }
    const Keyframe& key = keys_[static_cast<std::size_t>(f)];
    const glm::vec3 t = key.hasTranslation ? key.translation : restT_;
    const glm::quat r = key.hasRotation ? key.rotation : restR_;
    const glm::vec3 s = key.hasScale ? key.scale : restS_;
    local_ = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

}  // namespace rt
