#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rt {

enum class TextAlign { Left, Center, Right };

// Character formatting; unset members keep what is underneath (the field's
// default format, then earlier ranges). Sizes and leading are design units.
struct TextFormat {
    std::optional<std::string> font;
    std::optional<double> size;
    std::optional<std::uint32_t> color;  // 0xRRGGBB
    std::optional<bool> bold;
    std::optional<TextAlign> align;      // per field: the first character's counts
    std::optional<double> leading;       // extra space between lines

    // This format with the members other sets replaced.
    TextFormat overlaidWith(const TextFormat& other) const
    {
        TextFormat r = *this;
        if (other.font)
            r.font = other.font;
        if (other.size)
            r.size = other.size;
        if (other.color)
            r.color = other.color;
        if (other.bold)
            r.bold = other.bold;
        if (other.align)
            r.align = other.align;
        if (other.leading)
            r.leading = other.leading;
        return r;
    }

    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

}  // namespace rt
