/*
 * Keeps one selected tab in a scrolling strip and shows it through the clips' frames. A choice
 * comes either from a tap, which raises an event, or from autoSelected, which moves the row and
 * raises none. autoSelected may run before the row exists: the code then waits in `selected_` and
 * the x in `pendingX_`, the first applied when the tabs are built and the second when the strip
 * reaches the stage.
 */
#include "app/views/shop/UIShopLabelContainer.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/UIMain.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

#include <string>

namespace tovira {

UIShopLabelContainer::UIShopLabelContainer() : UIKineticContainer(isMoving, Clip::No)
{
    setName("UIShopLabelContainer");
    // Heard after the strip has built its row (which puts the row at its margin).
    afterBuild_ = on("addedToStage", [this](rt::Event&) {
        // Without a row the connection is kept, so a later arrival on the stage can still apply
        // the pending x.
        if (!itemContainer())
            return;
        afterBuild_.disconnect();
        if (hasPendingX_) {
            hasPendingX_ = false;
            itemContainer()->setX(pendingX_);
        }
    });
}

UIShopLabelContainer::~UIShopLabelContainer() = default;

void UIShopLabelContainer::createItems(rt::Sprite& row)
{
    for (int i = 0; i < kTabs; ++i) {
        // Codes start at PHOTO, so the first tab has code 2 at x 0 and the last, i = 12, has code
        // 14 at x 1512.
        const int code = i + PHOTO;
        auto tab = Theme::symbol("UIShopLabel");
        tab->setName("tab" + std::to_string(code));
        tab->setX(i * kTabPitch);
        row.addChild(tab);
        taps_.push_back(onCellTap(*tab, [this, code] { onTab(code); }));
        tabs_.push_back(std::move(tab));
    }
    // Shows a selection made before the tabs existed.
    showFrames();
}

bool UIShopLabelContainer::pressesIgnored() const
{
    return UIMain::recordFlag("isGuide");
}

rt::MovieClip* UIShopLabelContainer::tab(int code) const
{
    // BODY gives -1 here and so has no tab; before the tabs are built, every code falls outside
    // the empty list.
    const int i = code - PHOTO;
    if (i < 0 || i >= static_cast<int>(tabs_.size()))
        return nullptr;
    return tabs_[static_cast<std::size_t>(i)].get();
}

void UIShopLabelContainer::autoSelected(int code, double x)
{
    selected_ = code;
    if (rt::Sprite* row = itemContainer())
        row->setX(x);
    else {
        pendingX_ = x;
        hasPendingX_ = true;
    }
    showFrames();
}

void UIShopLabelContainer::changeUI()
{
    showFrames();
}

void UIShopLabelContainer::showFrames()
{
    // With theme frame 1 and code 5 selected, that tab stands on frame 2 and the others on 1; in
    // the other theme these are 4 and 3. The icon's frame is the code itself in both.
    const int base = Theme::frame() == 1 ? 1 : 3;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        const int code = static_cast<int>(i) + PHOTO;
        tabs_[i]->gotoAndStop(base + (code == selected_ ? 1 : 0));
        if (auto* icon = tabs_[i]->child<rt::MovieClip>("icon"))
            icon->gotoAndStop(code);
    }
}

void UIShopLabelContainer::onTab(int code)
{
    // Asked again at the tap, which covers a flag set after the press was accepted.
    if (UIMain::recordFlag("isGuide"))
        return;
    selected_ = code;
    showFrames();
    ParamEvent e("gridSelected", nlohmann::json{{"type", code}});
    dispatchEvent(e);
}

}  // namespace tovira
