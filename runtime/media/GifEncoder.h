#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rt {

// Turns a sequence of opaque frames into one animated GIF with a single global
// palette. Built for short loops in which most of the picture stands still: the
// palette keeps large flat colours exact, each frame after the first stores only
// the box that changed (unchanged pixels transparent), and palette building,
// remapping and compression run in parallel. The output is the same bytes for
// any thread count.
//
// Threads: one caller at a time. finish() blocks its caller while a private pool
// of workers helps; the pool is made at the first finish() and kept for the
// process.
class GifEncoder {
public:
    struct Options {
        // Threads that work in finish(), the caller included; 0 picks one per
        // hardware thread (the caller plus at most 8 workers).
        int threads = 0;
        // Weight of the two chroma axes against luma in the colour distance.
        double chromaWeight = 0.5;
    };

    GifEncoder();
    explicit GifEncoder(Options options);
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;
    ~GifEncoder();

    // Loop count of the file: 0 plays for ever, n > 0 repeats n times (capped at
    // 65535), a negative value writes no loop block (the file plays once).
    void setRepeat(int repeat);

    // Takes one frame of 0xAARRGGBB pixels (alpha is ignored: frames are opaque)
    // shown for delayCs hundredths of a second; the pixels are read during the
    // call only (the encoder keeps the first frame and what changes after it). The first frame fixes the size;
    // a later frame of another size is drawn at the top-left and clipped to it,
    // the rest black.
    void addFrame(const std::uint32_t* argb, int width, int height, std::size_t strideBytes, int delayCs);

    int frameCount() const;

    // The GIF file, or nothing without frames. The frames are released; the
    // encoder can be used again for a new file.
    std::vector<std::uint8_t> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
