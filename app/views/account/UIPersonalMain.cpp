/*
 * Runs the personal centre: a menu whose entries depend on the login state, and at most one
 * sub-screen shown in its place. A tap passes the entry's label to onItem(), which either opens a
 * sub-screen through open() or raises an event for the listeners outside. A sub-screen's "back"
 * leads to closeSub(), which brings the menu back, while the menu's own back button raises "back"
 * on this object.
 */
#include "app/views/account/UIPersonalMain.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/account/UIAbout.h"
#include "app/views/account/UIEmailEdit.h"
#include "app/views/account/UIFeedBack.h"
#include "app/views/account/UIHelp.h"
#include "app/views/account/UIMenuBack.h"
#include "app/views/account/UIRegisterView.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

namespace {

constexpr double kFirstItemY = 160;
constexpr double kItemGap = 30;

}  // namespace

UIPersonalLabel::UIPersonalLabel(std::string label) : label_(std::move(label)), text_(std::make_shared<rt::TextField>())
{
    setName("UIPersonalLabel");
    auto art = Theme::symbol("MenuBtn");
    art->setName("MenuBtn");
    art->gotoAndStop(Theme::frame());
    // The nested clip has a frame of its own to set; art without such a child is left as it is.
    if (auto* back = art->child<rt::MovieClip>("back"))
        back->gotoAndStop(Theme::frame());
    addChild(art);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 40;
    format.color = Theme::textColor();
    text_->setDefaultTextFormat(format);
    text_->setAutoSize(rt::AutoSize::Left);
    text_->setSelectable(false);
    text_->setMouseEnabled(false);
    // Uses the member, because the parameter has already been moved from.
    text_->setText(label_);
    text_->setName("txt");
    text_->setX(80);
    text_->setY((art->height() - text_->height()) / 2);
    addChild(text_);
}

UIPersonalLabel::~UIPersonalLabel() = default;

// The labels are also the keys that onItem() compares, so a changed text must be changed in both
// places or its tap does nothing.
std::vector<std::string> UIPersonalMain::itemsFor(int loginState)
{
    switch (loginState) {
    case App::TEMP_ACCOUNT:
        return {"登录Somira", "升级正式账户", "小秘籍", "意见反馈", "版本信息"};
    case App::OFFICIAL_ACCOUNT:
        return {"个人信息", "小秘籍", "意见反馈", "版本信息", "注销"};
    default:
        return {"小秘籍", "版本信息"};
    }
}

UIPersonalMain::UIPersonalMain() : menu_(std::make_shared<rt::Sprite>())
{
    setName("UIPersonalMain");
    menu_->setName("menu");
    addChild(menu_);
    menu_->addChild(std::make_shared<UIMenuBack>("Somira"));
    const double w = GameView::game_width;
    // Read once: a later change of the login state does not alter a menu already built.
    const auto items = itemsFor(App::loginState);
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto item = std::make_shared<UIPersonalLabel>(items[i]);
        item->setX((w - item->width()) / 2);
        // With items 90 high the step is 120, so they stand at 160, 280 and 400.
        item->setY(kFirstItemY + static_cast<double>(i) * (item->height() + kItemGap));
        connections_.emplace_back(item->on("click", [this, label = items[i]](rt::Event&) { onItem(label); }));
        menu_->addChild(item);
    }
    menu_->addChild(back_.button);
}

UIPersonalMain::~UIPersonalMain() = default;

void UIPersonalMain::onItem(const std::string& label)
{
    // A listener to "back" may let go of this screen while the tap is still being handled; this
    // reference keeps it alive to the end of the method.
    auto keep = shared_from_this();
    if (label == "升级正式账户") {
        auto form = std::make_shared<UIRegisterView>();
        // Heard on the way up; the event bubbles on to the root view after this.
        registered_ = form->on("registerOK", [this](rt::Event&) { raise("back"); });
        open(form);
    } else if (label == "登录Somira") {
        // Goes out before "back", because it has to bubble through the parents and "back" may take
        // this screen off them.
        raise("showLogin", true);
        raise("back");
    } else if (label == "注销") {
        raise("exitLogin", true);
    } else if (label == "个人信息") {
        open(std::make_shared<UIEmailEdit>());
    } else if (label == "小秘籍") {
        open(std::make_shared<UIHelp>());
    } else if (label == "意见反馈") {
        open(std::make_shared<UIFeedBack>());
    } else if (label == "版本信息") {
        open(std::make_shared<UIAbout>());
    }
}

void UIPersonalMain::open(std::shared_ptr<rt::DisplayObject> screen)
{
    // When no sub-screen is open this returns at once, which preserves the registerOK connection
    // that onItem() makes just before calling open().
    closeSub();
    sub_ = std::move(screen);
    subBack_ = sub_->on("back", [this](rt::Event&) { closeSub(); });
    // Hidden rather than removed, so closeSub() can show the same menu again.
    menu_->setVisible(false);
    addChild(sub_);
}

void UIPersonalMain::closeSub()
{
    if (!sub_)
        return;
    // Emptying sub_ first makes a nested call return early, while the local pointer keeps the
    // screen alive until it has been removed.
    auto gone = std::move(sub_);
    subBack_.disconnect();
    registered_.disconnect();
    // The sub-screen may already have been taken off or moved to another parent; only a child of
    // this object may be removed here.
    if (gone->parent() == this)
        removeChild(gone.get());
    menu_->setVisible(true);
}

// Without bubbling only listeners on this object hear the event; the login requests bubble so that
// objects further up can hear them.
void UIPersonalMain::raise(const char* type, bool bubbles)
{
    rt::Event event(type, bubbles ? rt::Bubbles::Yes : rt::Bubbles::No);
    dispatchEvent(event);
}

}  // namespace tovira
