/*
 * Parses a seven-value key from text and applies it to the head of a buffer by adding or
 * subtracting. The key position counts from the start of the span, so callers must pass the data
 * from its first byte.
 */
#include "runtime/io/KeyCodec.h"

#include <algorithm>
#include <charconv>

namespace rt {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Key7> KeyCodec::parse(std::string_view text)
{
    Key7 key{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        int base = 10;
        // from_chars takes no "0x" prefix, so it is cut off here. A bare "0x" stays decimal, stops
        // at the 'x' and is refused.
        if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X')) {
            base = 16;
            item.remove_prefix(2);
        }
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value, base);
        // The whole item must be used up, so "12a" fails, as does the empty item after a trailing
        // comma. The count check stops an eighth value before it is written.
        if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || value > 255 ||
            count == key.size())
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

void KeyCodec::scramble(std::span<std::uint8_t> bytes, const Key7& key)
{
    const std::size_t n = std::min(bytes.size(), kScrambledBytes);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + key[i % key.size()]);
}

void KeyCodec::restore(std::span<std::uint8_t> bytes, const Key7& key)
{
    const std::size_t n = std::min(bytes.size(), kScrambledBytes);
    // The cast wraps modulo 256: with key byte 10, 250 was scrambled to 4, and 4 - 10 gives 250
    // again.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] - key[i % key.size()]);
}

}  // namespace rt
