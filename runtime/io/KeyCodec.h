#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rt {

using Key7 = std::array<std::uint8_t, 7>;

// The additive 7-byte key that guards the head of every model file and of the
// motion configuration: byte i of the first 1024 is shifted by key[i % 7]
// (modulo 256); the rest of the file is left alone. The asset generator
// scrambles with it and the app restores, so both must share this one codec.
struct KeyCodec {
    static constexpr std::size_t kScrambledBytes = 1024;

    // "0x3A,0x11,..." or "58, 17, ...": exactly seven values 0..255, each in
    // hexadecimal (0x or 0X) or decimal, blanks around them allowed.
    static std::optional<Key7> parse(std::string_view text);

    static void scramble(std::span<std::uint8_t> bytes, const Key7& key);
    // Undoes scramble(); a file shorter than the head is restored as far as it goes.
    static void restore(std::span<std::uint8_t> bytes, const Key7& key);
};

}  // namespace rt
