#pragma once

#include "runtime/display/Bitmap.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/io/HttpClient.h"
#include "runtime/media/ImageCodec.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace rt {

class FileIO;
class Loop;

// A display object that loads a PNG or JPEG picture (a file, an HTTP(S) URL or
// bytes) and then shows it as its one child, a Bitmap (opaque for a JPEG,
// transparent for a PNG). Raises "complete" when
// the picture is shown, or an IOErrorEvent ("ioError") when it cannot be read,
// fetched (a status outside 2xx included) or decoded; downloads raise
// ProgressEvents ("progress") on the way. All arrive from the loop, never
// inside load(). A new load or close() abandons the
// one in flight (its completion is dropped). Must be owned by a shared_ptr.
// Threads: the loop thread only.
class Loader : public DisplayObjectContainer {
public:
    explicit Loader(Loop& loop);

    void load(const std::filesystem::path& file, FileIO& io);
    void load(std::string url, HttpClient& http);
    void loadBytes(std::span<const std::uint8_t> bytes);
    void close();

    // The shown picture, or null before the first completion.
    Bitmap* content() const { return content_.get(); }
    std::shared_ptr<BitmapData> bitmapData() const { return content_ ? content_->bitmapData() : nullptr; }
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool on);
    // How later loads decode (caps, orientation); none by default.
    void setDecodeOptions(const DecodeOptions& options) { decode_ = options; }

private:
    void finish(std::uint64_t ticket, std::span<const std::uint8_t> bytes, const std::string& source);
    void fail(std::uint64_t ticket, const std::string& text);

    Loop& loop_;
    std::uint64_t ticket_ = 0;
    HttpTransfer transfer_;
    bool smoothing_ = false;
    DecodeOptions decode_;
    std::shared_ptr<Bitmap> content_;
};

}  // namespace rt
