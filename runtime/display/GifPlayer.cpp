/*
 * Turns GIF bytes, downloaded or handed over, into a list of ready-scaled frames and steps a
 * single child bitmap through them. A load first clears the old state, then decode() gives the
 * bytes to a worker, whose result comes back to show() or fail(). ticket_ ties these stages
 * together: close() raises it, and a stage holding an older number returns without effect. Once
 * show() has run, a frame callback calls advance(), which compares the loop's clock with nextAt_
 * and swaps the bitmap's data.
 */
#include "runtime/display/GifPlayer.h"

#include "runtime/core/Log.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/io/SerialWorker.h"

#include <cstring>

namespace rt {

// delaysCs[i] belongs to frames[i]: the decode callback pushes to both, so the lists stay equally
// long.
struct GifPlayer::Decoded {
    std::vector<std::shared_ptr<BitmapData>> frames;
    std::vector<int> delaysCs;
};

GifPlayer::GifPlayer(Loop& loop, GifLimits limits) : loop_(loop), limits_(limits) {}

GifPlayer::~GifPlayer()
{
    ++ticket_;
    transfer_.close();
    if (worker_)
        worker_->stop();
}

void GifPlayer::setSize(int width, int height)
{
    width_ = width;
    height_ = height;
}

void GifPlayer::setSmoothing(bool on)
{
    smoothing_ = on;
    if (bitmap_)
        bitmap_->setSmoothing(on);
}

// Delays are in hundredths of a second, hence the factor 10: 7 gives 70 ms and 2 gives 20 ms,
// while 0 or 1 gives 100 ms. The result is at least 20 ms, which the loop in advance() needs in
// order to end.
double GifPlayer::shownMs(int delayCs)
{
    // A zero delay would spin through the frames as fast as the screen draws.
    return 10.0 * (delayCs < kShortestDelayCs ? kStandInDelayCs : delayCs);
}

// Abandons a load in flight but leaves a picture already shown in place and playing; clear() is
// what removes it.
void GifPlayer::close()
{
    ++ticket_;
    transfer_.close();
}

void GifPlayer::clear()
{
    close();
    ticking_.disconnect();
    frames_.clear();
    shownMs_.clear();
    current_ = 0;
    if (bitmap_)
        removeChild(bitmap_.get());
    bitmap_.reset();
}

void GifPlayer::load(std::string url, HttpClient& http)
{
    clear();
    // Read after clear(), which raises ticket_: a number taken earlier would be stale and the
    // answer would be dropped.
    const std::uint64_t ticket = ticket_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    const auto self = [weak] { return std::static_pointer_cast<GifPlayer>(weak.lock()); };
    HttpRequest request = HttpRequest::get(url);
    request.maxBodyBytes = kMaxDownloadBytes;
    HttpCallbacks callbacks;
    callbacks.onComplete = [self, ticket, url](const HttpResponse& r) {
        auto player = self();
        if (!player)
            return;
        if (!r.successful())
            player->fail(ticket, "cannot fetch " + url + ": HTTP " + std::to_string(r.status));
        else
            player->decode(ticket, r.body, url);
    };
    callbacks.onError = [self, ticket, url](const HttpError& e) {
        if (auto player = self())
            player->fail(ticket, "cannot fetch " + url + ": " + e.message);
    };
    transfer_ = http.send(std::move(request), std::move(callbacks));
}

void GifPlayer::loadBytes(std::vector<std::uint8_t> bytes)
{
    clear();
    decode(ticket_, std::move(bytes), "bytes");
}

void GifPlayer::decode(std::uint64_t ticket, std::vector<std::uint8_t> bytes, const std::string& source)
{
    if (ticket != ticket_)
        return;
    if (!worker_)
        worker_ = std::make_unique<SerialWorker>(loop_);
    // Copied because the job runs off the loop thread and must not read members; a setSize() made
    // meanwhile leaves this decode alone.
    const int width = width_;
    const int height = height_;
    const GifLimits limits = limits_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    worker_->pushResult<Decoded>(
        "decode GIF " + source,
        [bytes = std::move(bytes), width, height, limits]() -> Result<Decoded> {
            Decoded out;
            const auto info = decodeGif(
                bytes,
                [&](const Image& canvas, int delayCs) {
                    // Each side falls back by itself: with width 50 and height 0, a 100 by 80 GIF
                    // becomes 50 by 80, scaled by 0.5 across and 1 down.
                    const int w = width > 0 ? width : canvas.width;
                    const int h = height > 0 ? height : canvas.height;
                    auto drawn = BitmapData::fromImage(canvas, true);
                    auto scaled = std::make_shared<BitmapData>(w, h, true, 0);
                    scaled->draw(*drawn,
                                 Matrix::scaling(double(w) / canvas.width, double(h) / canvas.height),
                                 Smoothing::Yes);
                    out.frames.push_back(std::move(scaled));
                    out.delaysCs.push_back(delayCs);
                },
                limits);
            if (!info)
                return info.error();
            // show() reads frame 0 without a check, so an empty list has to end here as an error.
            if (out.frames.empty())
                return IoError{"decodeGif(): the GIF holds no frame", {}};
            return out;
        },
        [weak, ticket, source](Result<Decoded> r) {
            auto player = std::static_pointer_cast<GifPlayer>(weak.lock());
            if (!player)
                return;
            if (!r)
                player->fail(ticket, "cannot decode " + source + ": " + r.error().message +
                                         (r.error().details.empty() ? "" : " (" + r.error().details + ")"));
            else
                player->show(ticket, std::move(r).value());
        });
}

void GifPlayer::show(std::uint64_t ticket, Decoded decoded)
{
    if (ticket != ticket_)
        return;
    frames_ = std::move(decoded.frames);
    shownMs_.clear();
    for (int cs : decoded.delaysCs)
        shownMs_.push_back(shownMs(cs));
    current_ = 0;
    bitmap_ = std::make_shared<Bitmap>(frames_[0], smoothing_ ? Smoothing::Yes : Smoothing::No);
    addChild(bitmap_);
    nextAt_ = loop_.now() + shownMs_[0];
    ticking_ = loop_.onFrame([this] { advance(loop_.now()); });
    // Raised last, with frames and bitmap in place, since a listener may start a new load that
    // clears them.
    Event e("complete");
    dispatchEvent(e);
}

void GifPlayer::advance(double nowMs)
{
    if (frames_.size() < 2 || nowMs < nextAt_)
        return;
    double loopMs = 0;
    for (double ms : shownMs_)
        loopMs += ms;
    // A clock that jumped by more than a loop (a stalled device) starts the loop again from here.
    if (nowMs - nextAt_ > loopMs)
        nextAt_ = nowMs;
    // Skips frames that are already over. With delays of 100 ms and nextAt_ at 100, a call at 250
    // steps twice and leaves nextAt_ at 300. After the reset above it steps exactly once.
    while (nowMs >= nextAt_) {
        current_ = (current_ + 1) % static_cast<int>(frames_.size());
        nextAt_ += shownMs_[static_cast<std::size_t>(current_)];
    }
    bitmap_->setBitmapData(frames_[static_cast<std::size_t>(current_)]);
}

void GifPlayer::fail(std::uint64_t ticket, const std::string& why)
{
    if (ticket != ticket_)
        return;
    Log::write("GifPlayer: " + why);
    IOErrorEvent e(why);
    dispatchEvent(e);
}

}  // namespace rt
