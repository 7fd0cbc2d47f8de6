#pragma once

#include "runtime/display/Sprite.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace rt {
class Loader;
class MovieClip;
}  // namespace rt

namespace tovira {

// One saved face in the saved-face strip: the drawn cell frame `UIShopNewGrid`
// (frames 1 female, 2 female selected, 3 male, 4 male selected) with the
// face's thumbnail, which keeps its own size and sits centred 10 units above
// the frame's middle, and a spinner `MiniLoading` at the centre until it has
// arrived. A thumbnail that cannot be had leaves the spinner turning; the cell
// takes taps all the same. A placeholder cell (no record) shows the drawn head
// `DefaultHead` at 60 % opacity instead. In delete mode one `DelectMark` sits
// at the frame's top-right corner. Named "UIPhotoShowGrid".
// Threads: the loop thread only.
class UIPhotoShowGrid : public rt::Sprite {
public:
    static constexpr double kPictureRaise = 10;
    static constexpr double kPlaceholderAlpha = 0.6;

    // A placeholder.
    UIPhotoShowGrid();
    UIPhotoShowGrid(std::int32_t id, std::int32_t uid, std::string thumb, std::string texture, std::string face,
                    std::int32_t createTime);
    // A cell from a saved-face record; integer fields that are not whole
    // numbers in the 32-bit range become 0, missing texts "".
    static std::shared_ptr<UIPhotoShowGrid> fromRecord(const nlohmann::json& record);
    ~UIPhotoShowGrid() override;

    // The address of a picture the server names by its path: unchanged when it
    // begins with "http", otherwise under the asset server's base address.
    static std::string assetUrl(const std::string& path);

    bool placeholder() const { return placeholder_; }
    std::int32_t id() const { return id_; }
    std::int32_t uid() const { return uid_; }
    const std::string& thumb() const { return thumb_; }
    const std::string& texture() const { return texture_; }
    const std::string& face() const { return face_; }
    std::int32_t createTime() const { return createTime_; }

    bool isSelected() const { return selected_; }
    void setIsSelected(bool selected);
    bool isDeleteMode() const { return deleteMode_; }
    void setIsDeleteMode(bool on);

    rt::MovieClip& frame() const { return *frame_; }
    // The spinner while the thumbnail loads, null otherwise.
    rt::MovieClip* spinner() const { return spinner_.get(); }
    // The thumbnail once it has arrived, null before.
    rt::DisplayObject* picture() const;
    rt::MovieClip* mark() const { return mark_.get(); }

private:
    void loadThumbnail();

    bool placeholder_;
    std::int32_t id_ = 0;
    std::int32_t uid_ = 0;
    std::string thumb_;
    std::string texture_;
    std::string face_;
    std::int32_t createTime_ = 0;
    bool selected_ = false;
    bool deleteMode_ = false;
    std::shared_ptr<rt::MovieClip> frame_;
    std::shared_ptr<rt::MovieClip> spinner_;
    std::shared_ptr<rt::Loader> loader_;
    std::shared_ptr<rt::MovieClip> mark_;
};

}  // namespace tovira
