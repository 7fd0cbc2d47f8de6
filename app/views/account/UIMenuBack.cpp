/*
 * Supplies the parts the account screens share: a themed frame with a title, and a back button
 * that turns its own "clicked" into a "back" event on the screen. The frame reads the theme once,
 * while it is built.
 */
#include "app/views/account/UIMenuBack.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

UIMenuBack::UIMenuBack(std::string title) : title_(std::make_shared<rt::TextField>())
{
    setName("UIMenuBack");
    const double w = GameView::game_width;
    const double h = GameView::game_height;
    auto place = [this](const char* name, double x, double y) {
        auto art = Theme::symbol(name);
        art->setName(name);
        art->gotoAndStop(Theme::frame());
        art->setX(x);
        art->setY(y);
        addChild(art);
    };
    place("MenuBack", w / 2, h / 2);
    place("MenuTop", w / 2, 0);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 50;
    format.color = 0xFFFFFF;
    title_->setDefaultTextFormat(format);
    title_->setAutoSize(rt::AutoSize::Left);
    title_->setSelectable(false);
    title_->setMouseEnabled(false);
    title_->setText(std::move(title));
    title_->setName("title");
    // Measured after setText(), because the automatic size follows the text.
    title_->setX((w - title_->width()) / 2);
    title_->setY(40);
    addChild(title_);
    // Placed last, so it is drawn over the backdrop; its origin lies 50 below the design area.
    place("MenuBottom", w / 2, h + 50);
}

UIMenuBack::~UIMenuBack() = default;

// Only a reference to `screen` is kept, so a screen may pass *this while its members are still
// being built. The connection must not outlive the screen; holding this struct as a member of the
// screen ensures that.
MenuBackButton::MenuBackButton(rt::DisplayObject& screen) : button(std::make_shared<UIOptionBtn>(UIOptionBtn::PREV))
{
    button->setName("backBtn");
    button->setX(60);
    button->setY(60);
    clicked = button->on("clicked", [&screen](rt::Event&) {
        rt::Event back("back");
        screen.dispatchEvent(back);
    });
}

}  // namespace tovira
