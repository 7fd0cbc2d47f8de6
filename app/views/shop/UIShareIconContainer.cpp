/*
 * Fills the strip with one tappable icon per share target and reports the tapped target to
 * listeners. The loop index serves as target number, name suffix and position and, plus one, as
 * the timeline frame.
 */
#include "app/views/shop/UIShareIconContainer.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

#include <string>

namespace tovira {

UIShareIconContainer::UIShareIconContainer() : UIKineticContainer(isMoving, Clip::Yes)
{
    setName("UIShareIconContainer");
}

UIShareIconContainer::~UIShareIconContainer() = default;

void UIShareIconContainer::createItems(rt::Sprite& row)
{
    for (int i = WECHAT_SESSION; i <= WECHAT_TIMELINE; ++i) {
        auto icon = Theme::symbol("ShareIcons");
        icon->setName("share" + std::to_string(i));
        icon->gotoAndStop(i + 1);
        icon->setScaleX(kIconScale);
        icon->setScaleY(kIconScale);
        // Icon 0 stands at 0, icon 1 one icon width plus 10 further right.
        icon->setX(i * (icon->width() + kGap));
        row.addChild(icon);
        taps_.push_back(onCellTap(*icon, [this, i] {
            auto keep = shared_from_this();
            ParamEvent e("gridSelected", nlohmann::json{{"type", i}});
            dispatchEvent(e);
        }));
        icons_.push_back(std::move(icon));
    }
}

}  // namespace tovira
