#pragma once

#include "runtime/io/Result.h"
#include "runtime/media/Image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rt {

// What a GIF may declare before it is refused. The defaults bound what a
// hostile file can make the decoder allocate or compute.
struct GifLimits {
    int maxSide = 2048;                         // logical screen, per side
    int maxFrames = 300;
    std::uint64_t maxDecodedArea = 64'000'000;  // sum of the frame rectangles
};

struct GifInfo {
    int width = 0;
    int height = 0;
    int frames = 0;
    int loopCount = -1;  // from the loop block; -1 when the file has none
    std::vector<int> delaysCs;
};

// Streams a GIF: each frame is composited onto one canvas of the logical
// screen's size (disposals 0 to 3, interlacing, local tables, transparency)
// and handed to onFrame, straight RGBA with alpha 0 where nothing was drawn.
// The canvas reference is valid only during the call. An index outside its
// colour table is drawn as transparent. Succeeds only when every record up to
// the trailer was read; truncated data is an error.
//
// Threads: any; no shared state.
Result<GifInfo> decodeGif(std::span<const std::uint8_t> bytes,
                          const std::function<void(const Image& canvas, int delayCs)>& onFrame = {},
                          const GifLimits& limits = {});

}  // namespace rt
