#pragma once

#include "runtime/core/Loop.h"

#include <chrono>
#include <functional>

namespace rt::test {

// Runs posted completions until `done` holds; the deadline only keeps a broken
// build from hanging the suite.
inline bool pumpUntil(Loop& loop, const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        loop.waitForPosted(std::chrono::milliseconds(20));
        loop.runPosted();
    }
    return true;
}

// Runs whatever arrives within `window` (to show that nothing more comes).
inline void pumpFor(Loop& loop, std::chrono::milliseconds window)
{
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
        loop.waitForPosted(std::chrono::milliseconds(10));
        loop.runPosted();
    }
}

}  // namespace rt::test
