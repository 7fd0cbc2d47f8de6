#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace rt {
class Node;
}

namespace tovira {

// Switches the avatar's motion. A motion is two models: the motion (the
// keyframes every part gets) and its companion (code + "_v": the camera node
// "cam_1" and the effect meshes). A cached motion switches at once without the
// overlay or a save; otherwise the missing files are downloaded under the
// shared overlay (one percent for both), then the switch, the save and, while
// the guide runs, guide page 5. The playing motion chosen again returns to the
// idle motion (sex letter + "mocy_a000"). A switch takes the companion in the
// scene out, puts the new one in, gives every part the new keyframes and
// starts them all kStartDelayMs later from the first frame; each start plays
// the motion that is current when it fires.
//
// Made by FigureHandle; loop thread only.
class MotionHandle : public std::enable_shared_from_this<MotionHandle> {
public:
    static constexpr int kStartDelayMs = 500;

    void handle(const std::string& code, const std::string& filePath);

    const std::string& code() const { return code_; }
    const std::string& companionCode() const { return companionCode_; }
    // The companion this handler put into the scene last.
    std::shared_ptr<rt::Node> companion() const { return companion_.lock(); }

private:
    void switchTo(const std::string& code);

    std::string code_;
    std::string companionCode_;
    std::string filePath_;
    std::weak_ptr<rt::Node> companion_;
    std::vector<rt::ScopedConnection> queue_;
};

}  // namespace tovira
