/*
 * Stacks one cell from a drawn frame, a picture or placeholder head, a spinner and an optional
 * delete mark. The frame comes first, because the selection state is a jump on its timeline and
 * the positions are worked out from its size. A cell with a record then starts its download, and
 * the download's handlers swap the spinner for the picture.
 */
#include "app/views/shop/UIPhotoShowGrid.h"

#include "app/App.h"
#include "app/views/comp/Theme.h"
#include "app/views/shop/UIShopGrid.h"

#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"
#include "runtime/display/MovieClip.h"

#include <nlohmann/json.hpp>

namespace tovira {

namespace {

std::shared_ptr<rt::MovieClip> cellFrame()
{
    auto frame = Theme::symbol("UIShopNewGrid");
    frame->setName("UIShopNewGrid");
    // The frame's caption belongs to the catalogue's motion cells.
    if (auto* title = frame->child<rt::DisplayObject>("titleTxt"))
        title->setVisible(false);
    return frame;
}

}  // namespace

UIPhotoShowGrid::UIPhotoShowGrid() : placeholder_(true)
{
    setName("UIPhotoShowGrid");
    frame_ = cellFrame();
    addChild(frame_);
    setIsSelected(false);
    auto head = Theme::symbol("DefaultHead");
    head->setName("DefaultHead");
    head->gotoAndStop(Theme::frame());
    head->setMouseEnabled(false);
    head->setAlpha(kPlaceholderAlpha);
    head->setX(frame_->width() / 2);
    head->setY(frame_->height() / 2 - kPictureRaise);
    addChild(head);
}

UIPhotoShowGrid::UIPhotoShowGrid(std::int32_t id, std::int32_t uid, std::string thumb, std::string texture,
                                 std::string face, std::int32_t createTime)
    : placeholder_(false), id_(id), uid_(uid), thumb_(std::move(thumb)), texture_(std::move(texture)),
      face_(std::move(face)), createTime_(createTime)
{
    setName("UIPhotoShowGrid");
    frame_ = cellFrame();
    addChild(frame_);
    setIsSelected(false);
    loadThumbnail();
}

UIPhotoShowGrid::~UIPhotoShowGrid()
{
    // The load handlers capture a bare this, so the load is closed when the cell goes.
    if (loader_)
        loader_->close();
}

std::shared_ptr<UIPhotoShowGrid> UIPhotoShowGrid::fromRecord(const nlohmann::json& record)
{
    // A field of the wrong type gives "" here, where the JSON library's own value() would throw.
    const auto text = [&record](const char* key) {
        const auto it = record.find(key);
        return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const auto number = [&record](const char* key) {
        const auto it = record.find(key);
        return it == record.end() ? 0 : UIShopGrid::toInt32(*it);
    };
    return std::make_shared<UIPhotoShowGrid>(number("id"), number("uid"), text("thumb"), text("texture"), text("face"),
                                             number("createTime"));
}

std::string UIPhotoShowGrid::assetUrl(const std::string& path)
{
    // "a/b.png" becomes WEB_PATH + "a/b.png"; nothing is put between the two, so a separator must
    // come from one of them.
    return path.starts_with("http") ? path : App::WEB_PATH + path;
}

void UIPhotoShowGrid::setIsSelected(bool selected)
{
    selected_ = selected;
    // Theme frame 1 gives 1 plain and 2 selected; any other gives 3 and 4.
    frame_->gotoAndStop((Theme::frame() == 1 ? 1 : 3) + (selected ? 1 : 0));
    if (auto* title = frame_->child<rt::DisplayObject>("titleTxt"))
        title->setVisible(false);
}

void UIPhotoShowGrid::setIsDeleteMode(bool on)
{
    deleteMode_ = on;
    if (on && !mark_) {
        mark_ = Theme::symbol("DelectMark");
        mark_->setName("DelectMark");
        mark_->setMouseEnabled(false);
        // The mark overhangs the frame by 5: with a frame 100 and a mark 30 wide it starts at 75
        // and ends at 105.
        mark_->setX(frame_->width() - mark_->width() + 5);
        mark_->setY(0);
        addChild(mark_);
    } else if (!on && mark_) {
        removeChild(mark_.get());
        mark_.reset();
    }
}

rt::DisplayObject* UIPhotoShowGrid::picture() const
{
    // loader_ is set as soon as loading starts, so its content is what tells an arrived picture
    // from a pending one.
    return loader_ && loader_->content() ? loader_.get() : nullptr;
}

void UIPhotoShowGrid::loadThumbnail()
{
    spinner_ = Theme::startSpinner(*this, frame_->width() / 2, frame_->height() / 2);
    if (!App::loop || !App::http) {
        App::trace("UIPhotoShowGrid: no network to load the thumbnail " + thumb_);
        return;
    }
    loader_ = std::make_shared<rt::Loader>(*App::loop);
    loader_->setName("thumbnail");
    loader_->setSmoothing(true);
    loader_->on("complete", [this](rt::Event&) {
        Theme::stopSpinner(*this, spinner_);
        // The picture's size is known only now. In a frame of 120 x 160, a 100 x 100 picture lands
        // at x 10, y 30 - 10 = 20.
        loader_->setX((frame_->width() - loader_->width()) / 2);
        loader_->setY((frame_->height() - loader_->height()) / 2 - kPictureRaise);
        // Placed directly above the frame, so a delete mark added while loading stays on top.
        addChildAt(loader_, indexOf(frame_.get()) + 1);
    });
    // The spinner stays: what the user sees of a missing thumbnail.
    loader_->on<rt::IOErrorEvent>("ioError", [this](rt::IOErrorEvent& e) {
        App::trace("UIPhotoShowGrid " + std::to_string(id_) + ": no thumbnail: " + e.text());
    });
    // Started last, so both handlers are attached before a result can come in.
    loader_->load(assetUrl(thumb_), *App::http);
}

}  // namespace tovira
