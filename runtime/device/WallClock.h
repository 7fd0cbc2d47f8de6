#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace rt {

// Calendar time, for what a user or a peer reads as a date (message stamps,
// titles). Animation and timers never use it: they run on a Clock.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The system's calendar time.
WallClock systemWallClock();

// "2026-12-27T18:40:05.123Z": UTC with milliseconds.
std::string utcStamp(std::chrono::system_clock::time_point at);

}  // namespace rt
