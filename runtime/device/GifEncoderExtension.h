#pragma once

#include "runtime/media/GifEncoder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rt {

class BitmapData;

// The animated-GIF encoder as the app's native extension: one GIF at a time,
// built from bitmaps.
//
// Threads: the loop thread only. finish() blocks while it encodes.
class GifEncoderExtension {
public:
    virtual ~GifEncoderExtension() = default;

    // Starts a new GIF, dropping any in progress.
    virtual void create() = 0;
    // Delay of the frames added after this call, in milliseconds; the file
    // keeps hundredths of a second (round(ms / 10), 0 to 65535).
    virtual void setDelay(int milliseconds) = 0;
    // r >= 0: the GIF loops r times (0 for ever, at most 65535); r < 0: no loop
    // block, it plays once.
    virtual void setRepeat(int repeat) = 0;
    // Copies the bitmap's pixels; frames are opaque, alpha is not kept.
    virtual void addFrame(const BitmapData& frame) = 0;
    // The GIF's bytes, or nothing when no frame was added; ends the GIF.
    virtual std::vector<std::uint8_t> finish() = 0;
};

// The implementation over the runtime's own encoder.
std::shared_ptr<GifEncoderExtension> makeGifEncoderExtension(GifEncoder::Options options = {});

}  // namespace rt
