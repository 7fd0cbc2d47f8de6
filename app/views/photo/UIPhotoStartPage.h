#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>

namespace tovira {

class UIOptionBtn;
class UIPhotoGuide;
class UIToggleSwitch;

// The photo screen's first page: the instruction picture, the camera button
// `cameraBtn` and the album button `albumBtn` (both flying in from (60, h - 330)
// to the bottom corners), and the face-mode switch `faceModeToggle` centred
// with its bottom 50 units above the bottom. Raises "camera" and "album"
// (bubbling) on the buttons' "clicked"; the switch raises "faceModeChanged"
// after setting the face mode and the record's column. Loop thread only.
class UIPhotoStartPage : public rt::Sprite {
public:
    UIPhotoStartPage();
    ~UIPhotoStartPage() override;

    UIOptionBtn& cameraBtn() const { return *camera_; }
    UIOptionBtn& albumBtn() const { return *album_; }
    UIToggleSwitch& faceModeToggle() const { return *toggle_; }

private:
    std::shared_ptr<UIPhotoGuide> guide_;
    std::shared_ptr<UIOptionBtn> camera_;
    std::shared_ptr<UIOptionBtn> album_;
    std::shared_ptr<UIToggleSwitch> toggle_;
    rt::ScopedConnection cameraClicked_;
    rt::ScopedConnection albumClicked_;
};

}  // namespace tovira
