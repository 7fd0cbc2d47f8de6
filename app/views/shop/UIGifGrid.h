#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"
#include "runtime/io/HttpClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class GifPlayer;
class MovieClip;
}  // namespace rt

namespace tovira {

// The pop-up of one saved GIF, its origin at its centre: the drawn frame
// `GifGrid` of the current sex, a spinner `MiniLoading` at the origin while the
// player fetches and decodes `imgUrl` + ".gif", then the player `GifPlayer`
// (192 x 255, centred on the origin) and under it the share row: `WeChatBtn`
// sends the GIF as an emoticon, `WeChatLinkBtn` and
// `WeChatLinkTimeLineBtncopy` send a link card to a chat or the timeline.
// A GIF the player cannot have leaves the spinner and no share row.
//
// The emoticon share shows the GIF overlay while it downloads the GIF again.
// Only a 2xx answer of at most 16 MB that is a GIF is written, as "share" + the
// last segment of `imgUrl` + ".gif" in the documents folder (replacing an
// older one), and sent; a segment that is empty or holds anything but
// letters, digits, ".", "_" and "-" is not made into a file name. On every
// outcome the overlay goes, even when the pop-up is gone by then. A link share
// fetches the still anew at each tap and is sent when it arrives, also after
// the pop-up was closed.
// Threads: the loop thread only.
class UIGifGrid : public rt::Sprite {
public:
    static constexpr double kPlayerWidth = 192;
    static constexpr double kPlayerHeight = 255;
    static constexpr double kButtonGap = 20;
    static constexpr double kRowDrop = 100;
    static inline const char* const kLinkTitle = "动动手指，美图照片轻松变成魅丽无敌的3D动画，快试试看吧！";

    explicit UIGifGrid(std::string imgUrl);
    ~UIGifGrid() override;

    const std::string& imgUrl() const { return imgUrl_; }
    // Null without a network to load from.
    rt::GifPlayer* player() const { return player_.get(); }
    rt::MovieClip* spinner() const { return spinner_.get(); }
    // The share buttons, once the GIF is shown (null before).
    rt::MovieClip* button(int index) const;
    // The bytes of the last GIF the emoticon share downloaded.
    const std::vector<std::uint8_t>& lastGif() const { return *lastGif_; }

    // The file name the emoticon share writes for a GIF address, none when the
    // address's last segment is unfit for a file name.
    static std::optional<std::string> shareFileName(const std::string& imgUrl);

    void shareEmoticon();
    // 0 a chat, 1 the timeline.
    void shareLink(int scene);

private:
    void onPlayerComplete();

    std::string imgUrl_;
    std::shared_ptr<rt::MovieClip> frame_;
    std::shared_ptr<rt::MovieClip> spinner_;
    std::shared_ptr<rt::GifPlayer> player_;
    std::vector<std::shared_ptr<rt::MovieClip>> buttons_;
    std::vector<rt::ScopedConnection> taps_;
    rt::HttpTransfer download_;
    std::shared_ptr<std::vector<std::uint8_t>> lastGif_ = std::make_shared<std::vector<std::uint8_t>>();
};

}  // namespace tovira
