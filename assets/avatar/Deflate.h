#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace tovira::assets {

// zlib streams (with the zlib header) over whole buffers.
class Deflate {
public:
    // Empty when zlib fails, which the package writer reports as an error.
    static std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& plain);
    // Empty optional when the stream is damaged or truncated.
    static std::optional<std::vector<std::uint8_t>> tryInflate(const std::vector<std::uint8_t>& packed);
};

}  // namespace tovira::assets
