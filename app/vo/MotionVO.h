#pragma once

#include <string>

namespace tovira {

// The current motion: `id` is its motion code, the label of its keyframes on
// every part and, with "_v", the key of its companion model.
struct MotionVO {
    std::string id;
};

}  // namespace tovira
