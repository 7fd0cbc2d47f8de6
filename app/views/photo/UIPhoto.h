#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <cstdint>
#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

class UIOptionBtn;
class UIPhotoColorAdjustPage;
class UIPhotoSizeAdjustPage;
class UIPhotoStartPage;

// The full-screen photo screen: from the bottom up the backdrop `back`
// (`PersonalBack`, taking no taps), the home button `homeBtn` (at (60, 60),
// shown only while the guide is not pending), the start page, the fitting page
// and the colour page. The flow lays its photo layer above the backdrop and
// its frame layer above the home button. The home button's "clicked" makes
// the screen raise "back" (not bubbling); everything its pages raise bubbles
// up to it. Loop thread only.
class UIPhoto : public rt::Sprite {
public:
    // The digit that ends the worn face code when the last screen was built (1 without one).
    static inline std::int32_t faceIndex = 1;

    UIPhoto();
    ~UIPhoto() override;

    std::shared_ptr<rt::MovieClip> back;
    std::shared_ptr<UIPhotoStartPage> startPage;
    std::shared_ptr<UIPhotoSizeAdjustPage> sizePage;
    std::shared_ptr<UIPhotoColorAdjustPage> colorPage;

    UIOptionBtn& homeBtn() const { return *home_; }

    // faceIndex from a worn face code: its last character when a digit, else 1.
    static std::int32_t faceIndexOf(const std::string* faceCode);

private:
    std::shared_ptr<UIOptionBtn> home_;
    rt::ScopedConnection homeClicked_;
};

}  // namespace tovira
