#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tovira::server {

// Checks that bytes are one whole JPEG picture by decoding it completely; a
// truncated or corrupt stream fails (warnings count as failures). Pictures above
// kMaxPixels are refused before decoding. Safe to call from several threads.
class JpegProbe {
public:
    struct Size {
        int width = 0;
        int height = 0;
    };
    static constexpr long kMaxPixels = 4096L * 4096L;

    static std::optional<Size> tryDecode(std::string_view bytes);
    // The size that the picture's header declares, without decoding it: cheap enough
    // to run on every candidate of an upload split.
    static std::optional<Size> tryReadSize(std::string_view bytes);
    // How many full decodes tryDecode() has started in this process; decoding is the
    // costly step that outside input must not be able to multiply.
    static std::uint64_t fullDecodes();
};

}  // namespace tovira::server
