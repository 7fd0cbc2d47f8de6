#pragma once

namespace rt {
class DisplayObjectContainer;
}

namespace tovira {

// Display-list helpers.
class DisplayContainerController {
public:
    DisplayContainerController() = delete;

    // Removes the children at indices from, from - 1, ..., to, highest first so
    // the lower indices stay valid; from below to removes nothing, and indices
    // the container does not have are skipped.
    static void clearDisplayContainer(rt::DisplayObjectContainer& container, int from, int to = 0);
};

}  // namespace tovira
