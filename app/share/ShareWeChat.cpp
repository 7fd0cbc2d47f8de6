/*
 * Turns each kind of share into one messenger call and tells the user how it went. The three send
 * methods differ in the lambda and picture they give to deliver(), which runs the common steps in
 * order: installed check, PNG file, send, toast. Pictures go through one fixed file path, so a
 * send must have written its own picture before the messenger is asked.
 */
#include "app/share/ShareWeChat.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Toast.h"

#include "runtime/device/Messenger.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/media/ImageCodec.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tovira {

namespace {

constexpr double kToastMs = 2000;

// Without a stage the text is only traced, so a send or the constructor still runs to its end.
void toast(std::string text)
{
    if (!App::stage) {
        App::trace("ShareWeChat: no stage for the toast \"" + text + "\"");
        return;
    }
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 40;
    format.color = 0xFFFFFF;
    Toast(std::move(text), *App::stage, GameView::game_width, GameView::game_height, 300, kToastMs, format,
          Toast::kDefaultBackColor);
}

// A missing App::paths throws out of the send. Failing to make the path absolute does not: the
// path is then used as it stands.
std::filesystem::path tempPng()
{
    if (!App::paths)
        throw std::logic_error("ShareWeChat: App::paths is not set");
    std::error_code ec;
    const std::filesystem::path file = App::paths->storage() / "temp.png";
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute;
}

}  // namespace

ShareWeChat::ShareWeChat(rt::WallClock clock) : messenger_(App::messenger), clock_(std::move(clock))
{
    // deliver() uses messenger_ without testing it, so a null one is refused here.
    if (!messenger_)
        throw std::logic_error("ShareWeChat::ShareWeChat(): App::messenger is not set");
    if (!messenger_->isSupported()) {
        toast("not support device");
        return;
    }
    messenger_->registerApp(App::settings.wechatAppId);
}

std::string ShareWeChat::localDateTime(std::chrono::system_clock::time_point at)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0: December 2026 is held as 126 and 11 and printed
    // as "2026-12".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// `send` runs at most once and before this returns, which is what lets the callers' lambdas
// capture their arguments by reference. It gets the path of the written PNG, or an empty string
// when `picture` is null.
template <class Send>
void ShareWeChat::deliver(const char* kind, const rt::BitmapData* picture, Send send)
{
    if (!messenger_->isInstalled()) {
        toast("您的设备没有安装微信");
        return;
    }
    std::string file;
    if (picture) {
        const std::filesystem::path path = tempPng();
        // Sending without a fresh picture would share the previous one, or none.
        std::string error;
        const std::optional<std::vector<std::uint8_t>> png = rt::encodePng(picture->toImage(), &error);
        if (png) {
            if (rt::Status written = rt::FileIO::writeNow(path, *png); !written)
                error = written.error().message
                        + (written.error().details.empty() ? "" : " (" + written.error().details + ")");
        } else {
            error = "the picture cannot be encoded: " + error;
        }
        // Encoding and writing both report through this one text; a non-empty one ends the send
        // before the messenger is asked.
        if (!error.empty()) {
            App::trace(std::string("ShareWeChat: ") + kind + " not sent: " + error);
            toast("分享失败");
            return;
        }
        file = path.string();
    }
    if (!send(file)) {
        App::trace(std::string("ShareWeChat: the messenger refused the ") + kind);
        toast("分享失败");
        return;
    }
    toast("链接微信成功，即将跳转");
}

void ShareWeChat::sendEmoticonMessage(const std::string& url)
{
    deliver("emoticon", nullptr,
            [&](const std::string&) { return messenger_->sendEmoticon(url, localDateTime(clock_()), 0); });
}

void ShareWeChat::sendLinkMessage(const rt::BitmapData& bitmap, const std::string& url, const std::string& title,
                                  const std::string& dec, int where)
{
    deliver("link", &bitmap,
            [&](const std::string& file) { return messenger_->sendLink(file, url, title, dec, where); });
}

void ShareWeChat::sendImageMessage(const rt::BitmapData& bitmap, const std::string& /*url*/,
                                   const std::string& title, const std::string& /*dec*/, int where)
{
    deliver("picture", &bitmap, [&](const std::string& file) { return messenger_->sendImage(file, title, where); });
}

}  // namespace tovira
