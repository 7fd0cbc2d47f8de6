#pragma once

#include "runtime/media/Image.h"
#include "runtime/media/ImageCodec.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovira::assets {

// The generator stops at a picture it cannot encode rather than writing a
// package with a hole in it; its main reports the reason and fails the build.
inline std::vector<std::uint8_t> pngBytes(const rt::Image& image)
{
    std::string why;
    auto bytes = rt::encodePng(image, &why);
    if (!bytes)
        throw std::runtime_error(why);
    return std::move(*bytes);
}

inline std::vector<std::uint8_t> jpegBytes(const rt::Image& image, int quality)
{
    std::string why;
    auto bytes = rt::encodeJpeg(image, quality, &why);
    if (!bytes)
        throw std::runtime_error(why);
    return std::move(*bytes);
}

}  // namespace tovira::assets
