/*
 * Shows the still of one saved GIF, fitted to a fixed cell, with a spinner until it arrives and a
 * removable delete mark on top. The constructor starts the load at once, and the "complete"
 * listener swaps the spinner for the picture. Delete mode is independent of loading and can change
 * before, during or after it.
 */
#include "app/views/shop/UIToviraGrid.h"

#include "app/App.h"
#include "app/views/comp/Theme.h"
#include "app/views/shop/UIShopGrid.h"

#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"
#include "runtime/display/MovieClip.h"

#include <nlohmann/json.hpp>

namespace tovira {

UIToviraGrid::UIToviraGrid(const std::string& filename, std::int32_t id, std::int32_t uid)
    : imgUrl_(App::WEB_PATH + filename), id_(id), uid_(uid)
{
    setName("UIToviraGrid");
    // A fully transparent fill gives the cell its whole 114 x 152 area while there is no picture
    // in it.
    graphics().beginFill(0xFFFFFF, 0);
    graphics().drawRect(0, 0, kWidth, kHeight);
    graphics().endFill();
    setCacheAsBitmap(true);

    spinner_ = Theme::startSpinner(*this, kWidth / 2, kHeight / 2);
    // The cell stays usable without a network: it keeps its spinner and `loader_` stays null,
    // which the destructor and picture() allow for.
    if (!App::loop || !App::http) {
        App::trace("UIToviraGrid: no network to load the still of " + imgUrl_);
        return;
    }
    loader_ = std::make_shared<rt::Loader>(*App::loop);
    loader_->setName("still");
    loader_->setSmoothing(true);
    loader_->on("complete", [this](rt::Event&) {
        Theme::stopSpinner(*this, spinner_);
        const double w = loader_->content()->width();
        const double h = loader_->content()->height();
        // Each axis is fitted separately: a 228 x 304 still gets 0.5 on both, while other
        // proportions are stretched to the cell. A zero size keeps scale 1 instead of dividing by
        // zero.
        loader_->setScaleX(w > 0 ? kWidth / w : 1);
        loader_->setScaleY(h > 0 ? kHeight / h : 1);
        // Goes in at the bottom, since a delete mark may already be there and has to stay above
        // the picture.
        addChildAt(loader_, 0);
    });
    // The spinner stays: what the user sees of a missing still.
    loader_->on<rt::IOErrorEvent>("ioError", [this](rt::IOErrorEvent& e) {
        App::trace("UIToviraGrid " + std::to_string(id_) + ": no still: " + e.text());
    });
    // Started only after both listeners are attached, so neither outcome can be missed. The
    // extension is added just for the still; `imgUrl_` stays without it for the tap event.
    loader_->load(imgUrl_ + ".jpg", *App::http);
}

UIToviraGrid::~UIToviraGrid()
{
    // The listeners hold a bare `this`, so a load still running is closed as the cell goes.
    if (loader_)
        loader_->close();
}

std::shared_ptr<UIToviraGrid> UIToviraGrid::fromRecord(const nlohmann::json& record)
{
    const auto filename = record.find("filename");
    const auto number = [&record](const char* key) {
        const auto it = record.find(key);
        return it == record.end() ? 0 : UIShopGrid::toInt32(*it);
    };
    return std::make_shared<UIToviraGrid>(
        filename != record.end() && filename->is_string() ? filename->get<std::string>() : std::string(),
        number("id"), number("uid"));
}

void UIToviraGrid::setIsDeleteMode(bool on)
{
    deleteMode_ = on;
    // Setting the same mode twice changes nothing, because `mark_` tells whether the mark is up.
    if (on && !mark_) {
        mark_ = Theme::symbol("DelectMark");
        mark_->setName("DelectMark");
        mark_->setMouseEnabled(false);
        // The mark sticks out 5 units past the right edge: one 30 wide would start at 89 and end
        // at 119.
        mark_->setX(kWidth - mark_->width() + 5);
        mark_->setY(0);
        addChild(mark_);
    } else if (!on && mark_) {
        removeChild(mark_.get());
        mark_.reset();
    }
}

rt::DisplayObject* UIToviraGrid::picture() const
{
    return loader_ && loader_->content() ? loader_.get() : nullptr;
}

}  // namespace tovira
