#pragma once

#include "runtime/core/Signal.h"
#include "runtime/device/PhotoSources.h"

#include <memory>

namespace rt {
class Bitmap;
class BitmapData;
class EventDispatcher;
class Loader;
}  // namespace rt

namespace tovira {

// What the camera and the camera-roll sources (CameraUploadPhoto, LocalUploadPhoto) share: one request at a time to
// the host's photo sources, the decode of the answer (EXIF orientation, size
// caps) and the hand-over as PhotoEvent "get bitmap complete" on the target.
// A cancelled request raises nothing; a failed one, or a picture that cannot
// be decoded, writes "Image load failed." and raises nothing. An answer may
// come inside the request or later. After cancel() nothing more is raised.
// Loop thread only.
class PhotoSource {
public:
    explicit PhotoSource(std::weak_ptr<rt::EventDispatcher> target);
    virtual ~PhotoSource();
    PhotoSource(const PhotoSource&) = delete;
    PhotoSource& operator=(const PhotoSource&) = delete;

    // Asks for a photo (a repeat while one is open is ignored by the platform).
    void init();
    // Abandons the open request and a decode in flight.
    void cancel();

protected:
    virtual rt::PhotoRequest request(rt::PhotoSources& sources, rt::PhotoSources::Answer answer) = 0;
    // The displayed photo of a decoded picture.
    virtual std::shared_ptr<rt::Bitmap> present(std::shared_ptr<rt::BitmapData> picture) = 0;

private:
    void answered(rt::PhotoAnswer answer);
    void loaded(std::shared_ptr<rt::BitmapData> picture);

    std::weak_ptr<rt::EventDispatcher> target_;
    rt::PhotoRequest request_;
    std::shared_ptr<rt::Loader> loader_;
    rt::ScopedConnection complete_;
    rt::ScopedConnection failed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira
