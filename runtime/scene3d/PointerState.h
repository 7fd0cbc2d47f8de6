#pragma once

namespace rt {

// The pointer as one fixed update sees it, in the stage's design units.
// `hit` is true when the pointer went down since the previous update and
// `dx`/`dy` are the movement since then (0 when it did not move).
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
};

}  // namespace rt
