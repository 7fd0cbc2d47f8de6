/*
 * Lays a catalogue list out as a row of tappable cells, closes the row with a placeholder cell,
 * and turns a tap into a selection event. The constructor only stores the list; the cells come
 * into being in createItems, and until then there is nothing to select. Each tap handler carries
 * its cell's index, which is the same in the list, in `cells_` and in `taps_`.
 */
#include "app/views/shop/UIShopGridContainer.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/comp/Theme.h"
#include "app/views/shop/UIShopGrid.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIShopGridContainer::UIShopGridContainer(nlohmann::json arr, int selectedIndex, bool isShowLabel)
    : UIKineticContainer(isMoving, Clip::Yes), arr_(std::move(arr)), selectedIndex_(selectedIndex),
      isShowLabel_(isShowLabel)
{
    setName("UIShopGridContainer");
    // Anything but an array counts as an empty list, which leaves a strip with the placeholder
    // cell alone.
    if (!arr_.is_array())
        arr_ = nlohmann::json::array();
}

UIShopGridContainer::~UIShopGridContainer() = default;

void UIShopGridContainer::createItems(rt::Sprite& row)
{
    // The scaled width of a cell, 168 x 0.8 = 134.4, so cells stand edge to edge: the third is at
    // 268.8, and with three items the placeholder is at 403.2.
    const double pitch = UIShopGrid::kSize * kCellScale;
    for (std::size_t i = 0; i < arr_.size(); ++i) {
        const nlohmann::json& item = arr_[i];
        // An entry that is not an object still gets a blank cell; skipping it would shift later
        // cells away from their list index and from `selectedIndex_`.
        auto cell = UIShopGrid::fromItem(item.is_object() ? item : nlohmann::json::object(), isShowLabel_);
        cell->setIsSelected(static_cast<int>(i) == selectedIndex_);
        cell->setScaleX(kCellScale);
        cell->setScaleY(kCellScale);
        cell->setX(static_cast<double>(i) * pitch);
        row.addChild(cell);
        taps_.push_back(onCellTap(*cell, [this, i] { onCell(i); }));
        cells_.push_back(std::move(cell));
    }

    auto soon = std::make_shared<rt::Sprite>();
    soon->setName("comingSoon");
    auto frame = Theme::symbol("UIShopNewGrid");
    frame->gotoAndStop(Theme::frame() == 1 ? 1 : 3);
    if (auto* title = frame->child<rt::DisplayObject>("titleTxt"))
        title->setVisible(false);
    soon->addChild(frame);
    auto lettering = Theme::symbol("FontComingSoon");
    lettering->gotoAndStop(Theme::frame());
    soon->addChild(lettering);
    soon->setMouseEnabled(false);
    soon->setMouseChildren(false);
    soon->setScaleX(kCellScale);
    soon->setScaleY(kCellScale);
    soon->setX(static_cast<double>(arr_.size()) * pitch);
    row.addChild(soon);
}

void UIShopGridContainer::unSelectAll()
{
    for (const auto& cell : cells_)
        cell->setIsSelected(false);
}

int UIShopGridContainer::selectedIndex() const
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->isSelected())
            return static_cast<int>(i);
    return -1;
}

void UIShopGridContainer::onCell(std::size_t index)
{
    // A listener may take this strip off the screen and drop the last outside reference during the
    // dispatch; `keep` holds it alive until the method returns.
    auto keep = shared_from_this();
    unSelectAll();
    const UIShopGrid& cell = *cells_[index];
    // Selected before the event goes out, so a listener that asks for selectedIndex gets the new
    // cell.
    cells_[index]->setIsSelected(true);
    ParamEvent e("gridSelected",
                 nlohmann::json{{"bigtype", cell.bigtype()}, {"code", cell.code()}, {"word", cell.title()}});
    dispatchEvent(e);
}

}  // namespace tovira
