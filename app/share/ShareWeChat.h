#pragma once

#include "runtime/device/WallClock.h"

#include <memory>
#include <string>

namespace rt {
class BitmapData;
class Messenger;
}  // namespace rt

namespace tovira {

// The application's only road to WeChat, through the messenger extension.
// Made once at start-up and kept in App::shareWechat; making it registers the
// application with the deployment's AppID, or, on a device the extension does
// not support, shows "not support device" instead and registers nothing.
//
// Each send first checks that WeChat is installed ("您的设备没有安装微信"
// otherwise, and nothing is written or sent), then hands the message to the
// extension within the call and ends with a toast: "链接微信成功，即将跳转" when
// the extension took it, "分享失败" when it did not. Link and picture sends
// write their picture as PNG to "temp.png" in app storage first and send that
// file; a picture that cannot be written is not sent. The extension's outcome
// events are not heard. Toasts go on App::stage in the standard look.
//
// Reads App::messenger, App::settings.wechatAppId, App::paths and App::stage
// when called. Threads: the loop thread only.
class ShareWeChat {
public:
    // The wall clock gives the emoticon's title, the local date and time of the
    // send as "YYYY-MM-DD HH:MM:SS".
    explicit ShareWeChat(rt::WallClock clock = rt::systemWallClock());

    // url: the native path of a local GIF file. Always to a chat (scene 0).
    void sendEmoticonMessage(const std::string& url);
    // A link card with the bitmap as its thumbnail; where: 0 a chat, 1 the timeline.
    void sendLinkMessage(const rt::BitmapData& bitmap, const std::string& url, const std::string& title,
                         const std::string& dec, int where);
    // A picture: url and dec are accepted and not sent, a picture message has neither.
    void sendImageMessage(const rt::BitmapData& bitmap, const std::string& url, const std::string& title,
                          const std::string& dec, int where);

    // "2026-12-27 18:40:05" in the local time zone.
    static std::string localDateTime(std::chrono::system_clock::time_point at);

private:
    // Checks, writes the picture when there is one, sends, and toasts the outcome.
    template <class Send>
    void deliver(const char* kind, const rt::BitmapData* picture, Send send);

    std::shared_ptr<rt::Messenger> messenger_;
    rt::WallClock clock_;
};

}  // namespace tovira
