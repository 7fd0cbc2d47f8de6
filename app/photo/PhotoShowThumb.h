#pragma once

#include "runtime/core/Signal.h"

#include <functional>
#include <memory>

namespace rt {
class BitmapData;
struct Image;
}  // namespace rt

namespace tovira {

// The 103 x 103 thumbnail of the next drawn 3D frame: at the scene's first
// after-drawing notification it stops listening, reads the frame back (the
// whole screen in photo mode), scales it to 103 pixels wide, smoothed, on
// white, and cuts 103 x 103 from row 15; rows past the scaled frame stay white.
// The callback gets the thumbnail once. Loop thread only.
class PhotoShowThumb {
public:
    static constexpr int kSide = 103;
    static constexpr int kSkippedRows = 15;

    // The factor of the frame to the thumbnail's width.
    double SCALE_VALUE = 0;

    explicit PhotoShowThumb(std::function<void(std::shared_ptr<rt::BitmapData>)> callback);
    ~PhotoShowThumb();

    // The thumbnail of a drawn frame of any size.
    static std::shared_ptr<rt::BitmapData> thumbnail(const rt::Image& frame);

private:
    std::function<void(std::shared_ptr<rt::BitmapData>)> _callbackfun;
    rt::ScopedConnection drawn_;
};

}  // namespace tovira
