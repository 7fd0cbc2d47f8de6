#pragma once

#include "runtime/media/Image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rt {

enum class ImageFormat { Unknown, Png, Jpeg };

// Tells the format from the first bytes, not from a file name.
ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes);

// Decodes PNG or JPEG bytes. On failure returns nothing and, when asked, says why.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// Lossless, keeps alpha. On failure (an empty picture, the library refusing)
// returns nothing and, when asked, says why.
std::optional<std::vector<std::uint8_t>> encodePng(const Image& image, std::string* error = nullptr);

// Baseline JPEG at quality 1..100. JPEG has no alpha: pixels are written as
// their colour channels alone, so callers composite onto a background first.
// Fails as encodePng does.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, int quality, std::string* error = nullptr);

}  // namespace rt
