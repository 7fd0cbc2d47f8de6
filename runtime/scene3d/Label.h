#pragma once

#include <string>

namespace rt {

// A named frame range of a node's timeline. Both ends are included: a motion of
// L frames appended at frame s is labelled (s, s + L - 1).
struct Label {
    std::string name;
    int from = 0;
    int to = 0;

    int length() const { return to - from + 1; }
    bool operator==(const Label&) const = default;
};

}  // namespace rt
