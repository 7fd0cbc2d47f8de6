/*
 * Builds the version screen in two stages. The constructor puts up the frame and the back button
 * and starts reading the icon; iconArrived() adds the icon, the title art and the text box once
 * "complete" is raised. Each later piece is placed from the icon's measured size, so nothing can
 * be laid out sooner.
 */
#include "app/views/account/UIAbout.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/Loader.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Paths.h"

namespace tovira {

namespace {

constexpr double kIconAboveMiddle = 200;
constexpr double kTitleGap = 30;
constexpr double kTextGap = 70;
constexpr double kTextMargin = 100;
constexpr double kTextHeight = 300;

}  // namespace

std::string UIAbout::aboutText()
{
    return "我们都爱DIY,魅力生活秀出来!\n"
           "版本号：1.3.1\n"
           "QQ交流群：" + App::settings.qqGroup + "\n"
           "邮件地址：" + App::settings.contactEmail;
}

UIAbout::UIAbout()
{
    setName("UIAbout");
    addChild(std::make_shared<UIMenuBack>("版本信息"));
    addChild(back_.button);
    // With the loop, the file access or the paths unset, no loader is made, iconArrived() never
    // runs and text() stays null.
    if (!App::loop || !App::files || !App::paths) {
        App::trace("UIAbout: no package to read the icon from");
        return;
    }
    icon_ = std::make_shared<rt::Loader>(*App::loop);
    icon_->setName("icon");
    // Both handlers are connected before load() is called, so neither outcome can be missed.
    loaded_ = icon_->on("complete", [this](rt::Event&) { iconArrived(); });
    failed_ = icon_->on("ioError", [](rt::Event&) { App::trace(std::string("UIAbout: ") + kIcon + " could not be read"); });
    icon_->load(App::paths->package() / kIcon, *App::files);
}

UIAbout::~UIAbout() = default;

void UIAbout::iconArrived()
{
    const double w = GameView::game_width;
    const double h = GameView::game_height;
    const double iw = icon_->width();
    const double ih = icon_->height();
    icon_->setX((w - iw) / 2);
    // With a design height of 960 and an icon 144 high, (960 - 144) / 2 - 200 puts its top at 208.
    icon_->setY((h - ih) / 2 - kIconAboveMiddle);
    // numChildren() - 1 is the index of the last child, so this relies on the back button having
    // been added last.
    addChildAt(icon_, numChildren() - 1);  // beneath the back button

    auto title = Theme::symbol("FontTitle");
    title->setName("FontTitle");
    const rt::Rect tb = title->localBounds();
    // The art's bounds need not start at its origin, so their offset is taken off: bounds from
    // -100 to 100 give (w - 200) / 2 + 100, which is w / 2.
    title->setX((w - tb.width) / 2 - tb.x);
    title->setY(icon_->y() + ih + kTitleGap - tb.y);
    addChildAt(title, numChildren() - 1);

    text_ = std::make_shared<rt::TextField>();
    text_->setName("txt");
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 30;
    format.bold = true;
    format.color = Theme::textColor();
    format.align = rt::TextAlign::Center;
    format.leading = 50;
    text_->setDefaultTextFormat(format);
    text_->setWordWrap(true);
    text_->setMultiline(true);
    text_->setSelectable(false);
    text_->setWidth(w - kTextMargin);
    text_->setHeight(kTextHeight);
    // The width is the design width less kTextMargin, so half of it is left free on either side.
    text_->setX(kTextMargin / 2);
    text_->setY(icon_->y() + ih + kTitleGap + tb.height + kTextGap);
    text_->setText(aboutText());
    addChildAt(text_, numChildren() - 1);
}

}  // namespace tovira
