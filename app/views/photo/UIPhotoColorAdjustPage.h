#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <vector>

namespace tovira {

class UIOptionBtn;
class UISliderBar;

// The colour page: the previous button `prevBtn` (resets the sliders, which
// raises "adjustColor", then raises "prev"), the adjust button `renderBtn`
// (slides the slider panel in), the reset button `resetBtn` and the create
// button `createBtn` (shows the shared progress overlay and raises
// "createFace" 500 ms later). The slider panel `UISliderBar` waits below the
// design area and is put back there whenever the page is hidden.
// Loop thread only; the pending create ends with the page.
class UIPhotoColorAdjustPage : public rt::Sprite {
public:
    static constexpr double kCreateDelayMs = 500;

    UIPhotoColorAdjustPage();
    ~UIPhotoColorAdjustPage() override;

    // Cancels the pending create, if any, and raises "createFace".
    void createFace();
    // Cancels the pending create without raising anything.
    void cancelCreate() { createTimer_.cancel(); }
    // Shows or hides the page; hiding puts the slider panel away.
    void show(bool visible);

    UISliderBar& sliderBar() const { return *slider_; }

private:
    std::shared_ptr<UIOptionBtn> prev_, render_, reset_, create_;
    std::shared_ptr<UISliderBar> slider_;
    std::vector<rt::ScopedConnection> listening_;
    rt::TimerHandle createTimer_;
};

}  // namespace tovira
