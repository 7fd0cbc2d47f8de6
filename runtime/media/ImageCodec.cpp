/*
 * Turns PNG and JPEG bytes into packed RGBA8 pictures and back, using libpng's simplified API and
 * TurboJPEG. Decoding picks the codec from the leading bytes, reads the header, holds the declared
 * size against the caps and only then allocates and fills the pixels; a JPEG may be turned upright
 * as the last step. Encoding refuses an empty picture and copies or writes the compressed bytes
 * into a vector. A failure is an empty optional plus a message for callers that passed a string; a
 * success leaves that string untouched.
 */
#include "runtime/media/ImageCodec.h"

#include "runtime/media/ImageOrientation.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

namespace rt {

namespace {
void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// True means refused, with the error already set. A side of 0 is refused too, since it would give
// a picture without pixels. The 64-bit product cannot wrap for PNG or JPEG, whose sides fit in 31
// and 16 bits.
bool tooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels, const char* kind, std::string* error)
{
    if (width > 0 && height > 0 && width * height <= maxPixels)
        return false;
    setError(error, std::string(kind) + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " is out of bounds (at most " + std::to_string(maxPixels) + " pixels)");
    return true;
}

// The side cap comes first, then the pixel cap, and both must hold: with caps of 8192 a side and
// 40,000,000 pixels, 8192 x 8192 passes the first but is refused by the second, being 67,108,864
// pixels.
bool tooLarge(std::uint64_t width, std::uint64_t height, const DecodeOptions& options, const char* kind, std::string* error)
{
    if (options.maxSide > 0 && (width > std::uint64_t(options.maxSide) || height > std::uint64_t(options.maxSide))) {
        setError(error, std::string(kind) + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                            " is out of bounds (at most " + std::to_string(options.maxSide) + " pixels a side)");
        return true;
    }
    return tooLarge(width, height, options.maxPixels, kind, error);
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, const DecodeOptions& options, std::string* error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        setError(error, std::string("PNG: ") + png.message);
        return std::nullopt;
    }
    // Only the header has been read so far. Leaving here skips the finishing call that would
    // release libpng's read state, so it is freed by hand.
    if (tooLarge(png.width, png.height, options, "PNG", error)) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Set after the header read, which fills in the file's own format; libpng then converts
    // palette, grey or 16-bit pixels to RGBA8.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // A row stride of 0 means tightly packed rows, which is how Image stores them.
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        setError(error, std::string("PNG: ") + png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// Gives the picture as stored, without its EXIF turn. All paths after the decoder is created meet
// at the single tjDestroy, and error texts are copied before it because they belong to the handle.
std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes, const DecodeOptions& options, std::string* error)
{
    tjhandle tj = tjInitDecompress();
    if (!tj) {
        setError(error, "JPEG: cannot start the decoder");
        return std::nullopt;
    }
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    std::optional<Image> result;
    if (tjDecompressHeader3(tj, data, size, &w, &h, &subsamp, &colorspace) != 0 || w <= 0 || h <= 0) {
        setError(error, std::string("JPEG: ") + tjGetErrorStr2(tj));
    } else if (!tooLarge(std::uint64_t(w), std::uint64_t(h), options, "JPEG", error)) {
        Image image(w, h);
        // A non-zero result can be a mere warning, such as data that ends early. Only a fatal
        // error drops the picture; otherwise what was decoded is kept.
        if (tjDecompress2(tj, data, size, image.rgba.data(), w, 0, h, TJPF_RGBA, TJFLAG_ACCURATEDCT) != 0 &&
            tjGetErrorCode(tj) == TJERR_FATAL) {
            setError(error, std::string("JPEG: ") + tjGetErrorStr2(tj));
        } else {
            result = std::move(image);
        }
    }
    tjDestroy(tj);
    return result;
}
}  // namespace

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes)
{
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested before the bytes are read, so short or empty input falls through to
    // Unknown.
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

// The other options keep their defaults: no side cap, and a JPEG stays as stored even if it
// carries an orientation.
std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string* error, std::uint64_t maxPixels)
{
    DecodeOptions options;
    options.maxPixels = maxPixels;
    return decodeImage(bytes, options, error);
}

std::optional<Image> decodeImage(std::span<const std::uint8_t> bytes, const DecodeOptions& options, std::string* error)
{
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::Png:
        return decodePng(bytes, options, error);
    case ImageFormat::Jpeg: {
        auto image = decodeJpeg(bytes, options, error);
        // The orientation is read from the compressed bytes, as the decoded pixels no longer carry
        // it. The caps were checked on the stored size; a turn only swaps the sides, so they still
        // hold.
        if (image && options.applyOrientation)
            image = orient(*image, exifOrientation(bytes));
        return image;
    }
    case ImageFormat::Unknown:
        break;
    }
    setError(error, "not a PNG or JPEG picture");
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encodePng(const Image& image, std::string* error)
{
    if (image.empty()) {
        setError(error, "cannot encode an empty picture as PNG");
        return std::nullopt;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> out;
    // The first call has no output buffer and only reports the size needed; the second writes the
    // file, and the final resize trims the vector to the bytes written.
    if (png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
        out.resize(size);
        if (png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
            out.resize(size);
            return out;
        }
    }
    setError(error, std::string("cannot encode PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encodeJpeg(const Image& image, int quality, std::string* error)
{
    if (image.empty()) {
        setError(error, "cannot encode an empty picture as JPEG");
        return std::nullopt;
    }
    tjhandle tj = tjInitCompress();
    if (!tj) {
        setError(error, "cannot start the JPEG encoder");
        return std::nullopt;
    }
    // Starting from null lets TurboJPEG allocate the output itself, so it must go back through
    // tjFree, after the bytes are copied out.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Out-of-range qualities are pulled in, not refused: 0 becomes 1 and 250 becomes 100.
    const int q = std::clamp(quality, 1, 100);
    const int rc = tjCompress2(tj, image.rgba.data(), image.width, 0, image.height, TJPF_RGBA, &buffer, &size,
                               TJSAMP_420, q, TJFLAG_ACCURATEDCT);
    std::optional<std::vector<std::uint8_t>> out;
    if (rc == 0)
        out.emplace(buffer, buffer + size);
    else
        setError(error, std::string("cannot encode JPEG: ") + tjGetErrorStr2(tj));
    tjFree(buffer);
    tjDestroy(tj);
    return out;
}

}  // namespace rt
