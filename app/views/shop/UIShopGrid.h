#pragma once

#include "runtime/display/Sprite.h"

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace rt {
class MovieClip;
class TextField;
}  // namespace rt

namespace tovira {

class AssetFetch;

// One catalogue item in the catalogue strip: the drawn cell frame
// `UIShopNewGrid` (frames 1 female, 2 female selected, 3 male, 4 male
// selected) with the item's title in `titleTxt`, shown only when the strip's
// caption switch is on, and its thumbnail. The thumbnail is read from the
// package and, when the package lacks it, asked once of the asset server; a
// spinner `MiniLoading` turns until it arrives. A cell whose thumbnail cannot
// be had shows its frame alone; a cell with no `src` has neither picture nor
// spinner. Named by the item's code.
// Threads: the loop thread only.
class UIShopGrid : public rt::Sprite {
public:
    static constexpr double kSize = 168;
    static constexpr double kSpinnerX = 84;
    static constexpr double kSpinnerY = 84;
    static constexpr double kPictureX = 18;
    static constexpr double kPictureY = 10;

    UIShopGrid(std::int32_t id, std::int32_t create_time, std::string type, std::int32_t level, std::string body,
               std::int32_t prices, std::string src, std::string name, std::int32_t bz_click, std::string title,
               std::string bigtype, std::string word = "", bool isShowLabel = false);
    // A cell from a catalogue item, its numbers read as 32-bit integers (0
    // where a field is missing or not a number).
    static std::shared_ptr<UIShopGrid> fromItem(const nlohmann::json& item, bool isShowLabel);
    ~UIShopGrid() override;

    // The whole number at the start of a text or a JSON number, 0 when there is none.
    static std::int32_t toInt32(const nlohmann::json& value);
    // The thumbnail's path under the package root for an item type and picture name.
    static std::string thumbnailPath(const std::string& type, const std::string& src);

    std::int32_t id() const { return id_; }
    std::int32_t create_time() const { return createTime_; }
    const std::string& type() const { return type_; }
    std::int32_t level() const { return level_; }
    const std::string& body() const { return body_; }
    std::int32_t prices() const { return prices_; }
    const std::string& src() const { return src_; }
    const std::string& code() const { return code_; }
    std::int32_t bz_click() const { return bzClick_; }
    const std::string& title() const { return title_; }
    const std::string& bigtype() const { return bigtype_; }
    const std::string& word() const { return word_; }

    bool isSelected() const { return selected_; }
    void setIsSelected(bool selected);

    // The spinner while the thumbnail loads, null otherwise.
    rt::MovieClip* spinner() const { return spinner_.get(); }
    // Whether the thumbnail has been put in.
    bool hasPicture() const { return hasPicture_; }
    rt::MovieClip& frame() const { return *frame_; }

private:
    void showTitle();
    void loadThumbnail();
    void stopSpinner();

    std::int32_t id_;
    std::int32_t createTime_;
    std::string type_;
    std::int32_t level_;
    std::string body_;
    std::int32_t prices_;
    std::string src_;
    std::string code_;
    std::int32_t bzClick_;
    std::string title_;
    std::string bigtype_;
    std::string word_;
    bool isShowLabel_;
    bool selected_ = false;
    bool hasPicture_ = false;
    std::shared_ptr<rt::MovieClip> frame_;
    std::shared_ptr<rt::MovieClip> spinner_;
    std::unique_ptr<AssetFetch> fetch_;
};

}  // namespace tovira
