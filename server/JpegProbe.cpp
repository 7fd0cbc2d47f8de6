#include "JpegProbe.h"

#include <turbojpeg.h>

#include <vector>

namespace tovira::server {

std::optional<JpegProbe::Size> JpegProbe::tryDecode(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.size() > 0xFFFFFFFFul) return std::nullopt;
    tjhandle handle = tjInitDecompress();
    if (!handle) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto length = static_cast<unsigned long>(bytes.size());
    std::optional<Size> result;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, data, length, &width, &height, &subsampling, &colorspace) == 0 &&
        width > 0 && height > 0 && static_cast<long>(width) * height <= kMaxPixels) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
        if (tjDecompress2(handle, data, length, pixels.data(), width, 0, height, TJPF_RGB,
                          TJFLAG_STOPONWARNING) == 0)
            result = Size{width, height};
    }
    tjDestroy(handle);
    return result;
}

}  // namespace tovira::server
