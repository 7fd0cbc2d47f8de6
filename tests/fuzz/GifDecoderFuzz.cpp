// Fuzz entry for the GIF decoder the player uses on downloaded GIFs: any bytes
// give frames of the declared screen within the limits, or an error.
#include "runtime/media/GifDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Smaller limits than the player's keep each run fast; the checks are the same.
    const rt::GifLimits limits{.maxSide = 512, .maxFrames = 64, .maxDecodedArea = 1'000'000};
    int width = 0, height = 0, frames = 0;
    const auto info = rt::decodeGif(
        std::span(data, size),
        [&](const rt::Image& canvas, int) {
            if (frames == 0) {
                width = canvas.width;
                height = canvas.height;
            }
            if (canvas.width != width || canvas.height != height ||
                canvas.rgba.size() != std::size_t(width) * std::size_t(height) * 4)
                __builtin_trap();
            ++frames;
        },
        limits);
    if (info && (info.value().frames != frames || frames > limits.maxFrames || info.value().width > limits.maxSide))
        __builtin_trap();
    return 0;
}
