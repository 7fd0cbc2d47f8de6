#pragma once

#include "runtime/media/Image.h"

#include <functional>
#include <optional>

namespace rt {

// The window host's camera screen. open() shows it; show() hands it the newest
// upright frame, which it keeps in place of the one before; it calls `done`
// once, from the loop, with the frame taken or nothing when the user cancelled,
// and is down by then (inside open() when it cannot be shown). close() takes it
// down without an answer.
// Threads: the loop thread only.
class Viewfinder {
public:
    using Done = std::function<void(std::optional<Image>)>;

    virtual ~Viewfinder() = default;
    virtual void open(Done done) = 0;
    virtual void show(Image frame) = 0;
    virtual void close() = 0;
};

}  // namespace rt
