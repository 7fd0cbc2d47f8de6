#pragma once

#include <cstdint>

namespace rt {

// The pointer as one fixed update sees it, in the stage's design units.
// `hit` is true when the pointer went down since the previous update and
// `dx`/`dy` are the movement since then (0 when it did not move, and on a hit).
struct PointerState {
    double x = 0;
    double y = 0;
    bool down = false;
    bool hit = false;
    double dx = 0;
    double dy = 0;
};

// What the scene samples once per update: the stage's last known pointer.
struct PointerSample {
    double x = 0;
    double y = 0;
    bool down = false;
    // How many presses the source has seen: a press that began and a release that
    // ended between two updates (the scene stopped, or two taps in quick
    // succession) would otherwise look like one long drag.
    std::uint32_t presses = 0;
};

}  // namespace rt
