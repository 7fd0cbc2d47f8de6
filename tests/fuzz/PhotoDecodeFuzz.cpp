// Fuzz entry for the decode of a picture from a camera or a camera roll: any
// bytes give an upright picture within the caps or a reason, never a crash or
// an allocation above the caps.
#include "runtime/media/ImageCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string why;
    auto image = rt::decodeImage({data, size}, rt::kPhotoSourceDecode, &why);
    if (!image) {
        if (why.empty())
            __builtin_trap();
        return 0;
    }
    const auto& caps = rt::kPhotoSourceDecode;
    if (image->width > caps.maxSide || image->height > caps.maxSide ||
        std::uint64_t(image->width) * std::uint64_t(image->height) > caps.maxPixels ||
        image->rgba.size() != std::size_t(image->width) * image->height * 4)
        __builtin_trap();
    return 0;
}
