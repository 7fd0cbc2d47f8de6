/*
 * Offers the colour sliders and starts the making of the face. Taps on the four buttons either
 * drive the slider panel or end in a bubbling event for the photo flow. Creation can start from
 * the create button, after a delay, or by a direct createFace() call; both share one timer, so a
 * direct call replaces a waiting one.
 */
#include "app/views/photo/UIPhotoColorAdjustPage.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/MainView.h"
#include "app/views/comp/UIOptionBtn.h"
#include "app/views/comp/UISliderBar.h"

namespace tovira {

UIPhotoColorAdjustPage::UIPhotoColorAdjustPage()
{
    setName("UIPhotoColorAdjustPage");
    const double w = GameView::game_width, h = GameView::game_height;
    const auto button = [this, h](int type, const char* name, double x) {
        auto b = std::make_shared<UIOptionBtn>(type);
        b->setName(name);
        b->setX(x);
        b->setY(h - 60);
        addChild(b);
        return b;
    };
    prev_ = button(UIOptionBtn::PREV, "prevBtn", 60);
    render_ = button(UIOptionBtn::RENDER, "renderBtn", w / 2 - 90);
    reset_ = button(UIOptionBtn::RESET, "resetBtn", w / 2 + 90);
    create_ = button(UIOptionBtn::NEXT, "createBtn", w - 60);
    slider_ = std::make_shared<UISliderBar>();
    addChild(slider_);

    listening_.emplace_back(prev_->on("clicked", [this](rt::Event&) {
        auto keep = shared_from_this();
        // The reset comes before "prev", so listeners get the neutral colours while the page is
        // still the current one.
        slider_->reset();
        rt::Event e("prev", rt::Bubbles::Yes);
        dispatchEvent(e);
    }));
    listening_.emplace_back(render_->on("clicked", [this](rt::Event&) { slider_->show(); }));
    listening_.emplace_back(reset_->on("clicked", [this](rt::Event&) { slider_->reset(); }));
    listening_.emplace_back(create_->on("clicked", [this](rt::Event&) {
        MainView::addProgressBar();
        // A second tap within the delay restarts it, so taps at 0 and 300 ms raise one
        // "createFace", at about 800 ms.
        createTimer_.cancel();
        if (!App::loop)
            return;
        // The timer holds the page only weakly: it neither keeps a closed page alive nor calls
        // into one that is gone.
        std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
        createTimer_ = App::loop->setTimeout(kCreateDelayMs, [weak] {
            if (auto self = std::static_pointer_cast<UIPhotoColorAdjustPage>(weak.lock()))
                self->createFace();
        });
    }));
}

UIPhotoColorAdjustPage::~UIPhotoColorAdjustPage() { createTimer_.cancel(); }

void UIPhotoColorAdjustPage::createFace()
{
    createTimer_.cancel();
    // Listeners may remove the screen during the dispatch; this reference keeps the page alive
    // until it returns. It requires the page to be owned by a shared_ptr.
    auto keep = shared_from_this();
    rt::Event e("createFace", rt::Bubbles::Yes);
    dispatchEvent(e);
}

void UIPhotoColorAdjustPage::show(bool visible)
{
    setVisible(visible);
    if (!visible)
        slider_->putAway();
}

}  // namespace tovira
