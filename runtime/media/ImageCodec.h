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

// The most pixels decodeImage makes of one picture unless told otherwise
// (64 MB of RGBA): pictures come from servers, and a header may declare any size.
inline constexpr std::uint64_t kMaxImagePixels = 16'000'000;

// Decodes PNG or JPEG bytes. A picture whose header declares more than
// `maxPixels` (or a side of 0) is refused before anything is allocated for it.
// On failure returns nothing and, when asked, says why.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                                 std::uint64_t maxPixels = kMaxImagePixels);

// How a picture from outside (a camera, a camera roll) is decoded: the size is
// read from the header and refused above the caps before any pixel buffer is
// made, and a JPEG's EXIF orientation is applied so that the picture stands
// upright. A side cap of 0 means none.
struct DecodeOptions {
    bool applyOrientation = false;
    int maxSide = 0;
    std::uint64_t maxPixels = kMaxImagePixels;
};
inline constexpr DecodeOptions kPhotoSourceDecode{true, 8192, 40'000'000};

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options,
                                 std::string* error = nullptr);

// Lossless, keeps alpha. On failure (an empty picture, the library refusing)
// returns nothing and, when asked, says why.
std::optional<std::vector<std::uint8_t>> encodePng(const Image& image, std::string* error = nullptr);

// Baseline JPEG at quality 1..100. JPEG has no alpha: pixels are written as
// their colour channels alone, so callers composite onto a background first.
// Fails as encodePng does.
std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, int quality, std::string* error = nullptr);

}  // namespace rt
