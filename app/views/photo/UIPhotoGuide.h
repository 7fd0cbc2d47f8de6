#pragma once

#include "runtime/display/Sprite.h"

#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

// The start page's instruction picture (`GuidePhoto` on the frame of the
// current sex), centred across the design width and 50 units above the
// middle. It takes no taps. Loop thread only.
class UIPhotoGuide : public rt::Sprite {
public:
    UIPhotoGuide();

private:
    std::shared_ptr<rt::MovieClip> art_;
};

}  // namespace tovira
