/*
 * Measures JPEG data held in memory with TurboJPEG, either from the header alone or by also
 * decoding all pixels into a buffer that is then dropped. Both ways share the length check and the
 * header check, and each call opens its own decompressor. The decode counter is the only state
 * shared between calls, hence atomic.
 */
#include "JpegProbe.h"

#include <turbojpeg.h>

#include <atomic>
#include <vector>

namespace tovira::server {
namespace {

std::atomic<std::uint64_t> decodesStarted{0};

// The header's size when it is plausible, with the decoder handle still open.
std::optional<JpegProbe::Size> readHeader(tjhandle handle, std::string_view bytes) {
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // The limit itself passes: 4096 x 4096 is accepted, 4097 x 4096 is not.
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        width <= 0 || height <= 0 || static_cast<long>(width) * height > JpegProbe::kMaxPixels)
        return std::nullopt;
    return JpegProbe::Size{width, height};
}

// The upper bound fits a 32-bit unsigned long, so the later size casts lose nothing.
bool acceptable(std::string_view bytes) { return bytes.size() >= 4 && bytes.size() <= 0xFFFFFFFFul; }

}  // namespace

std::optional<JpegProbe::Size> JpegProbe::tryDecode(std::string_view bytes) {
    if (!acceptable(bytes)) return std::nullopt;
    tjhandle handle = tjInitDecompress();
    if (!handle) return std::nullopt;
    std::optional<Size> result;
    if (const auto size = readHeader(handle, bytes)) {
        // Counted before decoding, so decodes that fail count too.
        ++decodesStarted;
        // Three bytes per RGB pixel; the header check caps this at 50,331,648 bytes.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(size->width) * size->height * 3);
        if (tjDecompress2(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<unsigned long>(bytes.size()), pixels.data(), size->width, 0, size->height,
                          TJPF_RGB, TJFLAG_STOPONWARNING) == 0)
            result = size;
    }
    tjDestroy(handle);
    return result;
}

std::optional<JpegProbe::Size> JpegProbe::tryReadSize(std::string_view bytes) {
    if (!acceptable(bytes)) return std::nullopt;
    tjhandle handle = tjInitDecompress();
    if (!handle) return std::nullopt;
    const auto size = readHeader(handle, bytes);
    tjDestroy(handle);
    return size;
}

std::uint64_t JpegProbe::fullDecodes() { return decodesStarted.load(); }

}  // namespace tovira::server
