#pragma once

#include <optional>
#include <string_view>

namespace rt {

// A screen size in device pixels, as given on a command line: "WxH".
struct ScreenSize {
    int width = 480;
    int height = 720;

    // "720x1280" (an upper-case X too); nothing for anything else, for zero and
    // for sides beyond 16384.
    static std::optional<ScreenSize> parse(std::string_view text);
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

}  // namespace rt
