/*
 * Builds a row of saved-face cells and turns a tap on one into an event for the owner. When the
 * strip is built, createItems fills cells_ and taps_ in step, and each tap handler captures the
 * index its cell had at that moment. onCell later finds the cell by that index, so the order of
 * cells_ must stay as built.
 */
#include "app/views/shop/UIPhotoShowContainer.h"

#include "app/ambrook/events/ParamEvent.h"
#include "app/views/shop/UIPhotoShowGrid.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIPhotoShowContainer::UIPhotoShowContainer() : UIKineticContainer(isMoving, Clip::Yes)
{
    setName("UIPhotoShowContainer");
}

UIPhotoShowContainer::UIPhotoShowContainer(nlohmann::json records)
    : UIKineticContainer(isMoving, Clip::Yes), records_(records.is_array() ? std::move(records) : nlohmann::json::array())
{
    setName("UIPhotoShowContainer");
}

UIPhotoShowContainer::~UIPhotoShowContainer() = default;

void UIPhotoShowContainer::createItems(rt::Sprite& row)
{
    // Whether records_ is set, not its size, tells a signed-in strip from a placeholder one: an
    // empty list, or an argument that was no array, gives no cells.
    const std::size_t n = records_ ? records_->size() : kPlaceholders;
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<UIPhotoShowGrid> cell;
        if (records_) {
            const nlohmann::json& record = (*records_)[i];
            // An entry that is no object still gets a cell, with id 0 and empty texts.
            cell = UIPhotoShowGrid::fromRecord(record.is_object() ? record : nlohmann::json::object());
        } else {
            cell = std::make_shared<UIPhotoShowGrid>();
        }
        cell->setIsDeleteMode(deleteMode_);
        cell->setScaleX(kCellScale);
        cell->setScaleY(kCellScale);
        cell->setX(x);
        // The frame sets the pitch: a delete mark reaches past it.
        x += cell->frame().width() * kCellScale;
        row.addChild(cell);
        taps_.push_back(onCellTap(*cell, [this, i] { onCell(i); }));
        cells_.push_back(std::move(cell));
    }
}

void UIPhotoShowContainer::setDeleteMode(bool on)
{
    deleteMode_ = on;
    for (const auto& cell : cells_)
        cell->setIsDeleteMode(on);
}

int UIPhotoShowContainer::selectedIndex() const
{
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i]->isSelected())
            return static_cast<int>(i);
    return -1;
}

void UIPhotoShowContainer::onCell(std::size_t index)
{
    // A listener may drop the strip during the event; this and the local cell pointer keep both
    // alive for the selection step below.
    auto keep = shared_from_this();
    const std::shared_ptr<UIPhotoShowGrid> cell = cells_[index];
    ParamEvent e("faceChanged", nlohmann::json{{"texture", cell->texture()},
                                                {"face", cell->face()},
                                                {"thumb", cell->thumb()},
                                                {"id", cell->id()},
                                                {"uid", cell->uid()}});
    dispatchEvent(e);
    if (!records_)
        return;
    for (const auto& other : cells_)
        other->setIsSelected(false);
    cell->setIsSelected(true);
}

}  // namespace tovira
