#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/io/HttpClient.h"
#include "runtime/media/GifDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class Bitmap;
class BitmapData;
class Loop;
class SerialWorker;

// Plays an animated GIF fetched from an address (or handed over as bytes):
// the download is capped at kMaxDownloadBytes, the bytes are decoded off the
// loop thread within the decoder's bounds (GifLimits), each composited frame
// is scaled at once to the size set by setSize (the GIF's own size when none
// was set) and only the scaled frames are kept. When every record up to the
// trailer has been read the first frame shows and "complete" is raised; then
// the frames follow one another on the loop's clock by their own delays, a
// delay under 2 cs playing as 10 cs, and the GIF loops for ever whatever its
// loop block says.
//
// A download that fails, an answer outside 2xx, bytes over the cap or a GIF
// the decoder refuses raise an IOErrorEvent ("ioError") and write a
// diagnostic line; nothing is shown and "complete" never comes. Every event
// arrives from the loop, never inside load(). A new load or close() abandons
// the one in flight. Must be owned by a shared_ptr.
// Threads: the loop thread only; destroying the player waits for a decode
// under way (bounded by the limits).
class GifPlayer : public DisplayObjectContainer {
public:
    static constexpr std::uint64_t kMaxDownloadBytes = 16ull * 1024 * 1024;
    static constexpr int kShortestDelayCs = 2;
    static constexpr int kStandInDelayCs = 10;

    explicit GifPlayer(Loop& loop, GifLimits limits = {});
    ~GifPlayer() override;

    // The size each frame is scaled to, for loads that start after the call.
    void setSize(int width, int height);
    void setSmoothing(bool on);
    bool smoothing() const { return smoothing_; }

    void load(std::string url, HttpClient& http);
    void loadBytes(std::vector<std::uint8_t> bytes);
    void close();

    // Whether "complete" has come for the latest load.
    bool loaded() const { return !frames_.empty(); }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // The index of the frame shown, 0 before the first.
    int currentFrame() const { return current_; }
    // How long a frame with this delay stays on screen.
    static double shownMs(int delayCs);

private:
    struct Decoded;

    void clear();
    void decode(std::uint64_t ticket, std::vector<std::uint8_t> bytes, const std::string& source);
    void show(std::uint64_t ticket, Decoded decoded);
    void fail(std::uint64_t ticket, const std::string& why);
    void advance(double nowMs);

    Loop& loop_;
    GifLimits limits_;
    int width_ = 0;
    int height_ = 0;
    bool smoothing_ = false;
    std::uint64_t ticket_ = 0;
    HttpTransfer transfer_;
    std::unique_ptr<SerialWorker> worker_;
    std::vector<std::shared_ptr<BitmapData>> frames_;
    std::vector<double> shownMs_;
    int current_ = 0;
    double nextAt_ = 0;
    std::shared_ptr<Bitmap> bitmap_;
    ScopedConnection ticking_;
};

}  // namespace rt
