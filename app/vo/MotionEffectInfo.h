#pragma once

#include <map>
#include <string>

namespace tovira {

// One frame's entry of the motion configuration: the pictures and the
// materials they go to, each a ","-separated list matched by position.
struct MotionEffectInfo {
    std::string picture;
    std::string matName;
};

// motion code -> frame number -> entry.
using MotionEffectTable = std::map<std::string, std::map<int, MotionEffectInfo>>;

}  // namespace tovira
