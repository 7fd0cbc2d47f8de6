/*
 * Loads a picture from a file, a URL or bytes and shows it as a child bitmap. The three ways in
 * start with close(), remember the new ticket_ and meet in finish() or fail(), which return at
 * once if a newer load or close() has raised the number since. Callbacks hold the loader weakly,
 * so an answer that arrives after its destruction does nothing.
 */
#include "runtime/display/Loader.h"

#include "runtime/core/Loop.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"

#include <vector>

namespace rt {

Loader::Loader(Loop& loop) : loop_(loop) {}

void Loader::load(const std::filesystem::path& file, FileIO& io)
{
    close();
    const std::uint64_t ticket = ticket_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    io.readFile(file, [weak, ticket, name = file.string()](Result<Bytes> r) {
        auto self = std::static_pointer_cast<Loader>(weak.lock());
        if (!self)
            return;
        if (!r)
            self->fail(ticket, "cannot read " + name + ": " + r.error().message);
        else
            self->finish(ticket, r.value(), name);
    });
}

void Loader::load(std::string url, HttpClient& http)
{
    close();
    const std::uint64_t ticket = ticket_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<Loader>(weak.lock()); };
    HttpCallbacks cb;
    cb.onProgress = [self, ticket](std::uint64_t loaded, std::uint64_t total) {
        // Progress bypasses finish() and fail(), so it needs its own ticket check.
        if (auto l = self(); l && l->ticket_ == ticket) {
            ProgressEvent e(loaded, total);
            l->dispatchEvent(e);
        }
    };
    cb.onComplete = [self, ticket, url](const HttpResponse& r) {
        auto l = self();
        if (!l)
            return;
        if (!r.successful())
            l->fail(ticket, "cannot fetch " + url + ": HTTP " + std::to_string(r.status));
        else
            l->finish(ticket, r.body, url);
    };
    cb.onError = [self, ticket, url](const HttpError& e) {
        if (auto l = self())
            l->fail(ticket, "cannot fetch " + url + ": " + e.message);
    };
    transfer_ = http.send(HttpRequest::get(url), std::move(cb));
}

void Loader::loadBytes(std::span<const std::uint8_t> bytes)
{
    close();
    const std::uint64_t ticket = ticket_;
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    // The span may not outlive this call, so the bytes are copied; posting keeps the events from
    // being raised inside loadBytes().
    loop_.post([weak, ticket, copy = std::vector<std::uint8_t>(bytes.begin(), bytes.end())] {
        if (auto self = std::static_pointer_cast<Loader>(weak.lock()))
            self->finish(ticket, copy, "bytes");
    });
}

// Closes the HTTP transfer, whereas a file read or posted job still runs and is dropped by its old
// ticket.
void Loader::close()
{
    ++ticket_;
    transfer_.close();
}

// Applies to the picture shown now and, through smoothing_, to those finish() makes later.
void Loader::setSmoothing(bool on)
{
    smoothing_ = on;
    if (content_)
        content_->setSmoothing(on);
}

void Loader::finish(std::uint64_t ticket, std::span<const std::uint8_t> bytes, const std::string& source)
{
    if (ticket != ticket_)
        return;
    std::string why;
    auto image = decodeImage(bytes, decode_, &why);
    // Returns before the old child is touched, so a picture that cannot be decoded leaves the
    // previous one showing.
    if (!image) {
        fail(ticket, "cannot decode " + source + ": " + why);
        return;
    }
    // The parent is compared because other code may have moved the bitmap elsewhere; then it is
    // left there and only the reference is replaced.
    if (content_ && content_->parent() == this)
        removeChild(content_.get());
    // A JPEG picture has no alpha: it is an opaque bitmap.
    const bool transparent = sniffImageFormat(bytes) != ImageFormat::Jpeg;
    content_ = std::make_shared<Bitmap>(BitmapData::fromImage(*image, transparent),
                                        smoothing_ ? Smoothing::Yes : Smoothing::No);
    addChild(content_);
    Event e("complete");
    dispatchEvent(e);
}

void Loader::fail(std::uint64_t ticket, const std::string& text)
{
    if (ticket != ticket_)
        return;
    IOErrorEvent e(text);
    dispatchEvent(e);
}

}  // namespace rt
