/*
 * Builds the row of saved-GIF cells from a record list and reports which one was tapped. The
 * delete mode is kept in the strip as well as in the cells, so it can be switched before or after
 * they are built. A tap only raises an event; acting on the mode is left to the listener.
 */
#include "app/views/shop/UIToviraContainer.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/shop/UIToviraGrid.h"

namespace tovira {

UIToviraContainer::UIToviraContainer(nlohmann::json records)
    : UIKineticContainer(isMoving, Clip::Yes), records_(records.is_array() ? std::move(records) : nlohmann::json::array())
{
    setName("UIToviraContainer");
}

UIToviraContainer::~UIToviraContainer() = default;

void UIToviraContainer::createItems(rt::Sprite& row)
{
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const nlohmann::json& record = records_[i];
        auto cell = UIToviraGrid::fromRecord(record.is_object() ? record : nlohmann::json::object());
        // Hands on a mode switched on before the row was built, when setDeleteMode had no cells to
        // reach.
        cell->setIsDeleteMode(deleteMode_);
        // The pitch is 114 + 10 = 124, so the third cell is at 248.
        cell->setX(static_cast<double>(i) * (UIToviraGrid::kWidth + kGap));
        row.addChild(cell);
        taps_.push_back(onCellTap(*cell, [this, i] { onCell(i); }));
        cells_.push_back(std::move(cell));
    }
}

void UIToviraContainer::setDeleteMode(bool on)
{
    deleteMode_ = on;
    for (const auto& cell : cells_)
        cell->setIsDeleteMode(on);
}

void UIToviraContainer::onCell(std::size_t index)
{
    // Holds the strip, and with it the `cell` reference, should a listener drop it during the
    // dispatch.
    auto keep = shared_from_this();
    const UIToviraGrid& cell = *cells_[index];
    ParamEvent e("gridSelected", nlohmann::json{{"imgUrl", cell.imgUrl()}, {"id", cell.id()}, {"uid", cell.uid()}});
    dispatchEvent(e);
}

}  // namespace tovira
