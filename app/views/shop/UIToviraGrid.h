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

// One saved GIF in the saved-GIF strip: a 114 x 152 area that takes taps over
// its whole surface, showing the GIF's still (`imgUrl` + ".jpg") stretched to
// fill it, with a spinner `MiniLoading` at its centre until the still has
// arrived (for good when it cannot be had). In delete mode one `DelectMark`
// sits at its top-right corner. Drawn as a cached picture. Named "UIToviraGrid".
// Threads: the loop thread only.
class UIToviraGrid : public rt::Sprite {
public:
    static constexpr double kWidth = 114;
    static constexpr double kHeight = 152;

    // `filename`: the GIF's asset path without extension.
    UIToviraGrid(const std::string& filename, std::int32_t id, std::int32_t uid);
    // A cell from a saved-GIF record (integers as in UIShopGrid::toInt32).
    static std::shared_ptr<UIToviraGrid> fromRecord(const nlohmann::json& record);
    ~UIToviraGrid() override;

    // The asset server's base address followed by the record's filename.
    const std::string& imgUrl() const { return imgUrl_; }
    std::int32_t id() const { return id_; }
    std::int32_t uid() const { return uid_; }

    bool isDeleteMode() const { return deleteMode_; }
    void setIsDeleteMode(bool on);

    rt::MovieClip* spinner() const { return spinner_.get(); }
    // The still once it has arrived, null before.
    rt::DisplayObject* picture() const;
    rt::MovieClip* mark() const { return mark_.get(); }

private:
    std::string imgUrl_;
    std::int32_t id_;
    std::int32_t uid_;
    bool deleteMode_ = false;
    std::shared_ptr<rt::MovieClip> spinner_;
    std::shared_ptr<rt::Loader> loader_;
    std::shared_ptr<rt::MovieClip> mark_;
};

}  // namespace tovira
