#pragma once
#include "RgbaImage.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovira::assets {

// PNG (with alpha) and baseline JPEG encoding and decoding of whole pictures.
class ImageCodec {
public:
    static std::vector<std::uint8_t> encodePng(const RgbaImage& image);
    // Alpha is dropped: JPEG pictures are opaque.
    static std::vector<std::uint8_t> encodeJpeg(const RgbaImage& image, int quality = 90);
    // Chooses the codec from the bytes' signature.
    static std::optional<RgbaImage> tryDecode(const std::uint8_t* data, std::size_t size);
    static std::optional<RgbaImage> tryDecode(const std::vector<std::uint8_t>& bytes) { return tryDecode(bytes.data(), bytes.size()); }
    // ".png" or ".jpg" by name suffix.
    static std::vector<std::uint8_t> encodeFor(std::string_view fileName, const RgbaImage& image);
};

}  // namespace tovira::assets
