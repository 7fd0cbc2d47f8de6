#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovira::assets {

// The additive 7-byte scramble that guards the head of every model file and of the
// motion configuration. Only the first 1024 bytes are touched; the key index runs
// 0..6,0..6,... from the file's first byte.
class KeyScrambler {
public:
    static constexpr std::size_t kScrambledBytes = 1024;
    using Key = std::array<std::uint8_t, 7>;

    explicit KeyScrambler(const Key& key) : key_(key) {}

    // Parses "0x3A,0x11,..." or "58,17,...": exactly seven values 0..255.
    static std::optional<Key> tryParseKey(std::string_view text);

    void scramble(std::vector<std::uint8_t>& bytes) const;
    void restore(std::vector<std::uint8_t>& bytes) const;

private:
    Key key_;
};

}  // namespace tovira::assets
