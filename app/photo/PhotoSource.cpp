/*
 * Obtains a photo from the device and announces it to a target as a PhotoEvent. init() lets the
 * subclass make the request, and answered() sorts the outcome. Ready pixels go straight to
 * loaded(), while encoded bytes pass through a loader first. The subclass's present() then wraps
 * the picture just before the event is dispatched.
 */
#include "app/photo/PhotoSource.h"

#include "app/App.h"
#include "app/photo/PhotoEvent.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"


namespace tovira {

namespace {
constexpr const char* kLoadFailed = "Image load failed.";
}

PhotoSource::PhotoSource(std::weak_ptr<rt::EventDispatcher> target) : target_(std::move(target)) {}

PhotoSource::~PhotoSource() { cancel(); }

void PhotoSource::init()
{
    if (!App::photoSources)
        return;
    // The callbacks capture a bare this, so they test this token before touching any member. It
    // expires when the object is destroyed.
    std::weak_ptr<bool> alive = alive_;
    auto answer = [this, alive](rt::PhotoAnswer a) {
        if (!alive.expired())
            answered(std::move(a));
    };
    rt::PhotoRequest made = request(*App::photoSources, std::move(answer));
    // An answer inside the call has already closed it; an ignored repeat leaves the open one.
    if (made.open())
        request_ = std::move(made);
}

// Listeners are disconnected before the loader is closed, so closing cannot call back into this
// object. The destructor calls this again, so it must cope with nothing being open.
void PhotoSource::cancel()
{
    request_.cancel();
    complete_.disconnect();
    failed_.disconnect();
    if (loader_)
        loader_->close();
    loader_.reset();
}

void PhotoSource::answered(rt::PhotoAnswer answer)
{
    switch (answer.outcome) {
    case rt::PhotoAnswer::Outcome::Cancelled:
        return;
    case rt::PhotoAnswer::Outcome::Failed:
        App::trace(kLoadFailed);
        return;
    case rt::PhotoAnswer::Outcome::Photo:
        break;
    }
    if (answer.pixels) {
        loaded(rt::BitmapData::fromImage(*answer.pixels, false));
        return;
    }
    if (!App::loop) {
        App::trace(kLoadFailed);
        return;
    }
    // Kept as a member because decoding may finish after this method has returned.
    loader_ = std::make_shared<rt::Loader>(*App::loop);
    loader_->setDecodeOptions(rt::kPhotoSourceDecode);
    loader_->setSmoothing(true);
    std::weak_ptr<bool> alive = alive_;
    complete_ = loader_->on("complete", [this, alive](rt::Event&) {
        if (alive.expired() || !loader_)
            return;
        auto picture = loader_->bitmapData();
        loaded(std::move(picture));
    });
    failed_ = loader_->on<rt::IOErrorEvent>("ioError", [alive](rt::IOErrorEvent& e) {
        if (alive.expired())
            return;
        App::trace(kLoadFailed);
        App::trace("PhotoSource: " + e.text());
    });
    loader_->loadBytes(answer.bytes);
}

// A null picture ends here without an event. The target is locked for the dispatch, and if it has
// gone the photo is dropped.
void PhotoSource::loaded(std::shared_ptr<rt::BitmapData> picture)
{
    if (!picture)
        return;
    auto bitmap = present(std::move(picture));
    if (auto target = target_.lock()) {
        PhotoEvent e(PhotoEvent::GET_BITMAP_COMPLETE, bitmap);
        target->dispatchEvent(e);
    }
}

}  // namespace tovira
