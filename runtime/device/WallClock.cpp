/*
 * Reads the system's calendar time and writes a time point as UTC text, splitting one millisecond
 * count into whole seconds and a remainder.
 */
#include "runtime/device/WallClock.h"

#include <ctime>
#include <cstdio>

namespace rt {

WallClock systemWallClock()
{
    return [] { return std::chrono::system_clock::now(); };
}

std::string utcStamp(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(at.time_since_epoch()).count();
    // Floor division, so instants before 1970 still give a millisecond in 0..999.
    const auto seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    // One millisecond before 1970 (ms = -1) gives seconds = -1 and, here, -1 + 1000 = 999.
    const int millis = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

}  // namespace rt
