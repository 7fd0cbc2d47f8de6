#pragma once
#include "runtime/io/KeyCodec.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovira::assets {

// The generator's side of the 7-byte head scramble: one key, applied with the
// runtime's codec so that the app restores exactly what was written.
class KeyScrambler {
public:
    static constexpr std::size_t kScrambledBytes = rt::KeyCodec::kScrambledBytes;
    using Key = rt::Key7;

    explicit KeyScrambler(const Key& key) : key_(key) {}

    static std::optional<Key> tryParseKey(std::string_view text) { return rt::KeyCodec::parse(text); }

    void scramble(std::vector<std::uint8_t>& bytes) const { rt::KeyCodec::scramble(bytes, key_); }
    void restore(std::vector<std::uint8_t>& bytes) const { rt::KeyCodec::restore(bytes, key_); }

private:
    Key key_;
};

}  // namespace tovira::assets
