/*
 * Parses a key from comma-separated text and adds it to, or subtracts it from, the first bytes of
 * a buffer.
 */
#include "KeyScrambler.h"

#include <charconv>
#include <string>

namespace tovira::assets {

// Accepts decimal or 0x-prefixed items with blanks around them, so " 0x1F, 10" starts with 31 and
// 10. The count must match the key size exactly.
std::optional<KeyScrambler::Key> KeyScrambler::tryParseKey(std::string_view text)
{
    Key key{};
    std::size_t count = 0;
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        int base = 10;
        if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X')) {
            base = 16;
            item.remove_prefix(2);
        }
        unsigned value = 0;
        auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value, base);
        // The end check refuses trailing characters such as "12a"; the count check stops a surplus
        // item before it is written past the key.
        if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || value > 255 || count == key.size())
            return std::nullopt;
        key[count++] = static_cast<std::uint8_t>(value);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != key.size())
        return std::nullopt;
    return key;
}

// Adds modulo 256, so 250 plus a key byte of 10 becomes 4. Bytes from kScrambledBytes on stay as
// they are, and shorter buffers are changed throughout.
void KeyScrambler::scramble(std::vector<std::uint8_t>& bytes) const
{
    for (std::size_t i = 0; i < bytes.size() && i < kScrambledBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + key_[i % key_.size()]);
}

// The exact inverse under the same key: 4 minus 10 wraps back to 250.
void KeyScrambler::restore(std::vector<std::uint8_t>& bytes) const
{
    for (std::size_t i = 0; i < bytes.size() && i < kScrambledBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - key_[i % key_.size()]);
}

}  // namespace tovira::assets
