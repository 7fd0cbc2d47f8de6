/*
 * Turns one loosely typed catalogue item into a cell with a frame, a caption and a thumbnail.
 * fromItem converts the JSON fields, the constructor puts up the frame, and a picture fetch starts
 * only when the item names a source. That fetch ends in one of two callbacks, both of which stop
 * the spinner and release the fetch. Selection changes go through setIsSelected, which moves the
 * frame and then refills the caption, so the frame clip has to exist before the first call.
 */
#include "app/views/shop/UIShopGrid.h"

#include "app/App.h"
#include "app/loaders/AssetFetch.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>

namespace tovira {

UIShopGrid::UIShopGrid(std::int32_t id, std::int32_t create_time, std::string type, std::int32_t level,
                       std::string body, std::int32_t prices, std::string src, std::string name,
                       std::int32_t bz_click, std::string title, std::string bigtype, std::string word,
                       bool isShowLabel)
    : id_(id), createTime_(create_time), type_(std::move(type)), level_(level), body_(std::move(body)),
      prices_(prices), src_(std::move(src)), code_(std::move(name)), bzClick_(bz_click), title_(std::move(title)),
      bigtype_(std::move(bigtype)), word_(std::move(word)), isShowLabel_(isShowLabel)
{
    setName(code_);
    frame_ = Theme::symbol("UIShopNewGrid");
    frame_->setName("UIShopNewGrid");
    addChild(frame_);
    setIsSelected(false);
    if (!src_.empty())
        loadThumbnail();
}

// Defined here, where AssetFetch is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete `fetch_`.
UIShopGrid::~UIShopGrid() = default;

std::shared_ptr<UIShopGrid> UIShopGrid::fromItem(const nlohmann::json& item, bool isShowLabel)
{
    // An absent or null field gives an empty string, and a value that is not a string gives its
    // JSON text, so a `name` of 12 becomes "12".
    const auto text = [&item](const char* key) {
        const auto it = item.find(key);
        if (it == item.end())
            return std::string();
        return it->is_string() ? it->get<std::string>() : (it->is_null() ? std::string() : it->dump());
    };
    const auto number = [&item](const char* key) {
        const auto it = item.find(key);
        return it == item.end() ? 0 : toInt32(*it);
    };
    return std::make_shared<UIShopGrid>(number("id"), number("create_time"), text("type"), number("level"),
                                        text("body"), number("prices"), text("src"), text("name"),
                                        number("bz_click"), text("title"), text("bigtype"), text("word"),
                                        isShowLabel);
}

// Text is parsed from its very first character: "12abc" gives 12, but "abc" and " 12" give 0, and
// so does "3000000000", which does not fit 32 bits. A JSON fraction such as 12.7 is neither
// integer nor string and gives 0.
std::int32_t UIShopGrid::toInt32(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        const auto v = value.get<long long>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return 0;
        return static_cast<std::int32_t>(v);
    }
    if (!value.is_string())
        return 0;
    const std::string& s = value.get_ref<const std::string&>();
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() ? v : 0;
}

std::string UIShopGrid::thumbnailPath(const std::string& type, const std::string& src)
{
    // Pictures of this type share one folder for both sexes; for other types the folder follows
    // App::sex as it stands when the path is made.
    if (type == "shinei")
        return "material/bg/" + src;
    return "material/" + App::sex.value_or("") + "/" + src;
}

void UIShopGrid::setIsSelected(bool selected)
{
    selected_ = selected;
    // The theme gives the base, 1 or 3, and selection adds one: theme frame 2 and a selected cell
    // give 3 + 1 = 4. The theme is read at this moment, so a later change shows only after another
    // call.
    frame_->gotoAndStop((Theme::frame() == 1 ? 1 : 3) + (selected ? 1 : 0));
    showTitle();
}

// The frame's caption field belongs to the frame shown, so it is filled after every frame change.
void UIShopGrid::showTitle()
{
    auto* field = frame_->child<rt::TextField>("titleTxt");
    if (!field)
        return;
    field->setVisible(isShowLabel_);
    field->setSelectable(false);
    field->setMouseEnabled(false);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 20;
    format.color = 0xFFFFFF;
    field->setDefaultTextFormat(format);
    field->setText(title_);
}

void UIShopGrid::loadThumbnail()
{
    // Put up before the fetch starts, so that either callback has a spinner to stop.
    spinner_ = Theme::startSpinner(*this, kSpinnerX, kSpinnerY);

    AssetFetch::PictureCallbacks callbacks;
    callbacks.onPicture = [this](std::shared_ptr<rt::BitmapData> picture) {
        stopSpinner();
        auto bitmap = std::make_shared<rt::Bitmap>(std::move(picture), rt::Smoothing::Yes);
        bitmap->setName("thumbnail");
        bitmap->setX(kPictureX);
        bitmap->setY(kPictureY);
        addChild(bitmap);
        hasPicture_ = true;
        fetch_.reset();
    };
    // The frame alone stays: a thumbnail is decoration and is not asked for again.
    callbacks.onFailed = [this](const std::string& why) {
        App::trace("UIShopGrid " + code_ + ": no thumbnail: " + why);
        stopSpinner();
        fetch_.reset();
    };
    fetch_ = AssetFetch::picture(thumbnailPath(type_, src_), std::move(callbacks), 0);
}

void UIShopGrid::stopSpinner() { Theme::stopSpinner(*this, spinner_); }

}  // namespace tovira
