/*
 * Hooks the next rendered frame, reduces it to a small square picture and passes that to a
 * callback. The object has to live until that frame, since the listener uses its members. If there
 * is no scene at construction, nothing is hooked and the callback is not called.
 */
#include "app/photo/PhotoShowThumb.h"

#include "app/App.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/Matrix.h"
#include "runtime/media/Image.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

PhotoShowThumb::PhotoShowThumb(std::function<void(std::shared_ptr<rt::BitmapData>)> callback)
    : SCALE_VALUE(App::SCENE_WIDTH > 0 ? double(kSide) / App::SCENE_WIDTH : 0), _callbackfun(std::move(callback))
{
    if (!App::scene)
        return;
    drawn_ = App::scene->onPostRender([this] {
        drawn_.disconnect();
        auto thumb = thumbnail(App::scene->readFrame());
        // The callback is moved out first and no member is touched after the call, so it may
        // release this object.
        if (auto done = std::exchange(_callbackfun, {}))
            done(std::move(thumb));
    });
}

PhotoShowThumb::~PhotoShowThumb() = default;

std::shared_ptr<rt::BitmapData> PhotoShowThumb::thumbnail(const rt::Image& frame)
{
    auto thumb = std::make_shared<rt::BitmapData>(kSide, kSide, false, 0xFFFFFFFF);
    if (frame.empty())
        return thumb;
    // In whole numbers: a floating factor times the width can fall just short of 103.
    const int scaledHeight = kSide * frame.height / frame.width;
    const double f = double(kSide) / frame.width;
    auto drawn = rt::BitmapData::fromImage(frame, true);
    auto scaled = std::make_shared<rt::BitmapData>(kSide, std::max(1, scaledHeight), false, 0xFFFFFFFF);
    scaled->draw(*drawn, rt::Matrix{f, 0, 0, f, 0, 0}, rt::Smoothing::Yes);
    // A 1030 x 2060 frame scales to 103 x 206, and rows 15 to 117 are taken. A square frame scales
    // to 103 rows, so 88 are copied and the last 15 stay white.
    thumb->copyPixels(*scaled, rt::Rect{0, double(kSkippedRows), double(kSide), double(kSide)}, rt::Point{0, 0});
    return thumb;
}

}  // namespace tovira
