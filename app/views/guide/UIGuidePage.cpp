/*
 * Keeps the single guide overlay and swaps its content by page number. The constructor builds the
 * lasting parts (backdrop, container, page-1 text, skip button); setPage() then empties the
 * container and fills it with either the sex buttons or the guide figure, and sets the visibility
 * of the lasting parts to match. Taps only raise events: the guide does not turn its own pages, so
 * its owner has to answer them with setPage() or end().
 */
#include "app/views/guide/UIGuidePage.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <array>
#include <stdexcept>

namespace tovira {

namespace {

constexpr const char* kContinue = "[点击继续]";
constexpr int kContinueLength = 6;  // characters (code points)
constexpr double kTextSize = 26;
constexpr std::uint32_t kContinueColor = 0xFF0000;
constexpr double kPage1TextY = 100;
// The skip button's centre, in the top right corner: the back buttons' spot mirrored.
constexpr double kSkipInset = 60;

// One shared slot that starts out null. getInstance() fills it, built() only looks at it and
// reset() empties it.
std::shared_ptr<UIGuidePage>& instance()
{
    static std::shared_ptr<UIGuidePage> guide;
    return guide;
}

}  // namespace

std::shared_ptr<UIGuidePage> UIGuidePage::getInstance()
{
    auto& guide = instance();
    if (!guide)
        guide = std::make_shared<UIGuidePage>();
    return guide;
}

std::shared_ptr<UIGuidePage> UIGuidePage::built()
{
    return instance();
}

void UIGuidePage::reset()
{
    // The guide is taken off its parent before the slot lets go of it, so the display tree does
    // not keep the old overlay alive.
    auto& guide = instance();
    if (guide && guide->parent())
        guide->parent()->removeChild(guide.get());
    guide.reset();
}

const std::string& UIGuidePage::pageText(int page)
{
    static const std::array<std::string, 5> texts = {
        "小伙伴们，你的光辉形象即将诞生，请自拍或选一张美照吧",
        "看起来真不错,快为自己选择一套靓装吧",
        "你已经够靓了，快让自己舞动起来吧",
        "到了要抒发情怀的时候了,我的形象我做主",
        "新手引导结束，点击画面开始“Somira”旅程吧！",
    };
    // The texts start at page 2, so page 5 reads index 3; page 1 has no entry and throws like any
    // page beyond the last.
    if (page < 2 || page > kLastPage)
        throw std::out_of_range("UIGuidePage::pageText(): no text for page " + std::to_string(page));
    return texts[static_cast<std::size_t>(page - 2)];
}

UIGuidePage::UIGuidePage()
{
    setName("UIGuidePage");
    const double gw = GameView::game_width;

    backdrop_ = Theme::backdrop("PersonalBack", "backdrop");
    addChild(backdrop_);
    // On page 1, and before any page is set, the tap is swallowed without an event, so the sex
    // choice cannot be passed by tapping beside the buttons.
    backdropTap_ = backdrop_->on("click", [this](rt::Event&) {
        if (page_ >= 2)
            raise("iconClick");
    });

    pageContainer_ = std::make_shared<rt::Sprite>();
    pageContainer_->setName("pageContainer");
    addChild(pageContainer_);

    page1Txt_ = Theme::symbol("GuidePage1Txt");
    page1Txt_->setName("GuidePage1Txt");
    page1Txt_->setX(gw / 2);
    page1Txt_->setY(kPage1TextY);
    // The text lies above the backdrop and the buttons, so it must let the pointer through.
    page1Txt_->setMouseEnabled(false);
    page1Txt_->setMouseChildren(false);
    addChild(page1Txt_);

    skipBtn_ = std::make_shared<UIOptionBtn>(UIOptionBtn::SKIP);
    skipBtn_->setName("skipBtn");
    skipBtn_->setX(gw - kSkipInset);
    skipBtn_->setY(kSkipInset);
    skipBtn_->setVisible(false);
    addChild(skipBtn_);
    // The button hides itself before the event goes out, and only the next figure page shows it
    // again.
    skipClicked_ = skipBtn_->on("clicked", [this](rt::Event&) {
        skipBtn_->setVisible(false);
        raise("skipGuide");
    });
}

UIGuidePage::~UIGuidePage() = default;

void UIGuidePage::setPage(int page)
{
    if (ended_)
        return;
    page_ = page;
    // The connections to the old page's buttons are dropped before the container releases those
    // buttons.
    wTap_.disconnect();
    mTap_.disconnect();
    pageContainer_->removeChildren();
    if (page == 1)
        showSexChoice();
    else
        showFigure();
}

void UIGuidePage::showSexChoice()
{
    auto buttons = Theme::symbol("GuideSexBtns");
    buttons->setName("GuideSexBtns");
    // The symbol's origin need not be its top left corner, so the bounds' offset is taken off.
    // With a game width of 1000 and bounds from -50, 200 wide, x becomes 450 and the drawing spans
    // 400 to 600.
    const rt::Rect bounds = buttons->localBounds();
    buttons->setX((GameView::game_width - bounds.width) / 2 - bounds.x);
    buttons->setY((GameView::game_height - bounds.height) / 2 - bounds.y);
    pageContainer_->addChild(buttons);
    const auto choose = [this](const char* sex) {
        ParamEvent event("sexChange", nlohmann::json{{"sex", sex}});
        dispatchEvent(event);
    };
    // Each button is optional: if the art lacks one, the other still works.
    if (auto* w = buttons->getChildByName("wBtn"))
        wTap_ = w->on("click", [choose](rt::Event&) { choose("w"); });
    if (auto* m = buttons->getChildByName("mBtn"))
        mTap_ = m->on("click", [choose](rt::Event&) { choose("m"); });

    backdrop_->setAlpha(1);
    page1Txt_->setVisible(true);
    skipBtn_->setVisible(false);
}

void UIGuidePage::showFigure()
{
    skipBtn_->setVisible(true);
    page1Txt_->setVisible(false);
    backdrop_->setAlpha(kDimmedAlpha);

    auto figure = Theme::symbol("GuideMan");
    figure->setName("GuideMan");
    figure->gotoAndStop(Theme::frame());
    // The figure sits above the backdrop, so a tap on it has to fall through to the backdrop to
    // count as a step.
    figure->setMouseEnabled(false);
    figure->setMouseChildren(false);
    if (auto* txt = dynamic_cast<rt::TextField*>(figure->getChildByName("txt"))) {
        // pageText() throws for an unknown page, so such a page shows the continue mark alone.
        const bool known = page_ >= 2 && page_ <= kLastPage;
        const std::string text = known ? pageText(page_) : std::string();
        txt->setText(text + kContinue);
        rt::TextFormat body;
        body.size = kTextSize;
        body.color = 0x000000;
        txt->setTextFormat(body);
        rt::TextFormat cont;
        cont.size = kTextSize;
        cont.color = kContinueColor;
        // The red format goes on after the black one, which covers the whole text. Page 5 has 19
        // characters plus the mark's 6, so the range is 19 to 25.
        txt->setTextFormat(cont, txt->length() - kContinueLength, txt->length());
    }
    // Aligns the drawn right and bottom edges with the margin. With a game width of 1000 and
    // bounds from -50 to 150, x is 830 and the right edge lies at 980.
    const rt::Rect bounds = figure->localBounds();
    figure->setX(GameView::game_width - kFigureMargin - (bounds.x + bounds.width));
    figure->setY(GameView::game_height - kFigureMargin - (bounds.y + bounds.height));
    pageContainer_->addChild(figure);
}

void UIGuidePage::raise(const char* type)
{
    rt::Event event(type);
    dispatchEvent(event);
}

}  // namespace tovira
