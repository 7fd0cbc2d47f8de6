/*
 * Lays out the first photo page: guide picture, camera and album buttons, and the face-mode
 * switch. The two button taps are passed on as bubbling events, so the flow can listen on the
 * screen above instead of on this page. The page keeps no state of its own about the choice made.
 */
#include "app/views/photo/UIPhotoStartPage.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UIToggleSwitch.h"
#include "app/views/photo/UIPhotoGuide.h"

namespace tovira {

UIPhotoStartPage::UIPhotoStartPage()
{
    setName("UIPhotoStartPage");
    const double w = GameView::game_width, h = GameView::game_height;
    guide_ = std::make_shared<UIPhotoGuide>();
    addChild(guide_);

    // The points passed here are the buttons' places in the two bottom corners; the loop below
    // sets both at one common starting position.
    camera_ = std::make_shared<UIOptionBtn>(UIOptionBtn::PHOTO, rt::Point{60, h - 70});
    album_ = std::make_shared<UIOptionBtn>(UIOptionBtn::ALUMB, rt::Point{w - 60, h - 70});
    camera_->setName("cameraBtn");
    album_->setName("albumBtn");
    for (const auto& button : {camera_, album_}) {
        button->setX(60);
        button->setY(h - 330);
        addChild(button);
    }
    cameraClicked_ = camera_->on("clicked", [this](rt::Event&) {
        rt::Event e("camera", rt::Bubbles::Yes);
        dispatchEvent(e);
    });
    albumClicked_ = album_->on("clicked", [this](rt::Event&) {
        rt::Event e("album", rt::Bubbles::Yes);
        dispatchEvent(e);
    });

    // The switch's own container is what is placed: bar and knob sit at its origin.
    toggle_ = UIToggleSwitch::makeFaceMode();
    toggle_->setName("faceModeToggle");
    // Centred by measured width: a switch 200 wide in a design width of 640 gets x = 220.
    toggle_->setX((w - toggle_->width()) / 2);
    toggle_->setY(h - 50 - toggle_->height());
    addChild(toggle_);
}

UIPhotoStartPage::~UIPhotoStartPage() = default;

}  // namespace tovira
