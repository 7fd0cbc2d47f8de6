/*
 * Turns a size such as "720x1280" into two checked side lengths, or into nothing.
 */
#include "runtime/host/ScreenSize.h"

#include <charconv>

namespace rt {

std::optional<ScreenSize> ScreenSize::parse(std::string_view text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    auto side = [](std::string_view part) -> std::optional<int> {
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character that is no digit, so the test of the end refuses
        // "720x1280x2", whose second part is "1280x2".
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value <= 0 || value > 16384)
            return std::nullopt;
        return value;
    };
    const auto w = side(text.substr(0, x));
    const auto h = side(text.substr(x + 1));
    if (!w || !h)
        return std::nullopt;
    return ScreenSize{*w, *h};
}

}  // namespace rt
