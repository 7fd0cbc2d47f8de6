/*
 * Turns presses on eight drawn controls into move, rotate and zoom events, repeated while a
 * control is held. Every control leads to press(), which raises the event once and arms a timer;
 * the timer starts a per-frame repeat. The held code, timer, repeat and stage listener form one
 * hold, and releaseHold() clears them together. The page changes no photo itself: listeners act on
 * the bubbling events.
 */
#include "app/views/photo/UIPhotoSizeAdjustPage.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"

namespace tovira {

UIPhotoSizeAdjustPage::UIPhotoSizeAdjustPage()
{
    setName("UIPhotoSizeAdjustPage");
    const double w = GameView::game_width, h = GameView::game_height;

    prev_ = std::make_shared<UIOptionBtn>(UIOptionBtn::PREV);
    prev_->setName("prevBtn");
    prev_->setX(60);
    prev_->setY(h - 60);
    next_ = std::make_shared<UIOptionBtn>(UIOptionBtn::NEXT);
    next_->setName("nextBtn");
    next_->setX(w - 60);
    next_->setY(h - 60);
    addChild(prev_);
    addChild(next_);
    listening_.emplace_back(prev_->on("clicked", [this](rt::Event&) {
        rt::Event e("rePickPhoto", rt::Bubbles::Yes);
        dispatchEvent(e);
    }));
    listening_.emplace_back(next_->on("clicked", [this](rt::Event&) {
        rt::Event e("next", rt::Bubbles::Yes);
        dispatchEvent(e);
    }));

    tools_ = Theme::symbol("Tools");
    tools_->setName("Tools");
    tools_->gotoAndStop(Theme::frame());
    tools_->setX((w - tools_->width()) / 2);
    // Puts the bar's bottom edge 130 above the bottom: with a height of 960 and a bar 80 high, y
    // is 750.
    tools_->setY(h - 130 - tools_->height());
    addChild(tools_);
    const std::pair<const char*, int> tools[] = {
        {"zoomDown", ZOOM_DOWN}, {"zoomUp", ZOOM_UP}, {"rotateRight", ROTATE_RIGHT}, {"rotateLeft", ROTATE_LEFT}};
    for (const auto& [name, code] : tools) {
        auto* control = tools_->child<rt::MovieClip>(name);
        // A tool absent from the drawing is skipped and the others still work.
        if (!control)
            continue;
        control->gotoAndStop(Theme::frame());
        control->setMouseChildren(false);
        // The code is copied into the closure, since the loop variable is gone by the time of a
        // press.
        listening_.emplace_back(control->on("mouseDown", [this, c = code](rt::Event&) { press(c); }));
    }

    struct Arrow {
        const char* symbol;
        double x, y;
        int code;
    };
    // Each arrow stands 40 units in from the middle of its own edge.
    const Arrow arrows[] = {{"ArrowUp", w / 2, 40, MOVE_UP},
                            {"ArrowDown", w / 2, h - 40, MOVE_DOWN},
                            {"ArrowLeft", 40, h / 2, MOVE_LEFT},
                            {"ArrowRight", w - 40, h / 2, MOVE_RIGHT}};
    for (const Arrow& a : arrows) {
        auto arrow = Theme::symbol(a.symbol);
        arrow->setName(a.symbol);
        arrow->gotoAndStop(Theme::frame());
        arrow->setX(a.x);
        arrow->setY(a.y);
        arrow->setMouseChildren(false);
        listening_.emplace_back(arrow->on("mouseDown", [this, c = a.code](rt::Event&) { press(c); }));
        addChild(arrow);
        arrows_.push_back(std::move(arrow));
    }
}

UIPhotoSizeAdjustPage::~UIPhotoSizeAdjustPage() { releaseHold(); }

const char* UIPhotoSizeAdjustPage::eventOf(int code)
{
    // The index is the control code, so this order must match the constants in the header. Slot 0
    // stands for no control, and a code outside 1 to 8 gives an empty name.
    static const char* const names[] = {"",       "moveLeft", "moveRight", "moveUp", "moveDown",
                                        "rotLeft", "rotRight", "zoomUp",    "zoomDown"};
    return code >= 1 && code <= 8 ? names[code] : "";
}

void UIPhotoSizeAdjustPage::raise(int code)
{
    rt::Event e(eventOf(code), rt::Bubbles::Yes);
    dispatchEvent(e);
}

void UIPhotoSizeAdjustPage::press(int code)
{
    // Ends an earlier hold first, so at most one control repeats at a time.
    releaseHold();
    held_ = code;
    // Listening on the stage catches a release after the pointer has slid off the control. Without
    // a stage, only releaseHold() or a new press ends the hold.
    if (rt::Stage* s = stage())
        stageUp_ = s->on("mouseUp", [this](rt::Event&) { releaseHold(); });
    if (App::loop) {
        // A press shorter than kHoldMs is released before this fires and so gives exactly one
        // event.
        holdTimer_ = App::loop->setTimeout(kHoldMs, [this] {
            if (held_ == 0 || !App::loop)
                return;
            // The timer runs before the frame's callbacks: the first repeat is the next frame's.
            const double armedAt = App::loop->now();
            repeat_ = App::loop->onFrame([this, armedAt] {
                if (held_ != 0 && App::loop->now() > armedAt)
                    raise(held_);
            });
        });
    }
    auto keep = shared_from_this();
    // Raised after the hold is armed, so a listener that calls releaseHold(), as the page switches
    // in PhotoView do, really stops it. The reference above keeps the page alive if a listener
    // removes it.
    raise(code);
}

void UIPhotoSizeAdjustPage::releaseHold()
{
    // May be called at any time, also with nothing held; the destructor relies on it to end
    // callbacks that capture the page.
    holdTimer_.cancel();
    repeat_.disconnect();
    stageUp_.disconnect();
    held_ = 0;
}

}  // namespace tovira
