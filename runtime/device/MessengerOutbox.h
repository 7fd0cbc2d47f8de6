#pragma once

#include "runtime/device/Messenger.h"
#include "runtime/device/WallClock.h"

#include <filesystem>
#include <optional>
#include <string>

namespace rt {

// The desktop messenger: what would be handed to the messenger is written to
// an outbox folder instead, for a person or a test to read.
//
// - registerApp appends {"appId", "at"} to outbox/registrations.jsonl.
// - Each send makes one folder outbox/NNNNNN-kind/ (six digits, one above the
//   highest number present) holding message.json
//     {"kind": "emoticon" | "link" | "image", "appId", "scene", "title",
//      "url" and "description" (link only), "file", "source", "bytes", "sentAt"}
//   and a copy of the named file (emoticon.gif, thumb.png or image.png), taken
//   within the call. The folder is filled under a hidden name and then renamed,
//   so a reader of the outbox never sees half a message.
// - A source that cannot be read or an outbox that cannot be written gives
//   false and leaves no folder.
// "appId" is the last registered one (null before any registration); "at" and
// "sentAt" are UTC stamps from the wall clock.
//
// The mode stands in for the device: NotInstalled and Unsupported refuse every
// send without writing anything; Unsupported also refuses the registration.
class MessengerOutbox final : public Messenger {
public:
    enum class Mode { Installed, NotInstalled, Unsupported };

    MessengerOutbox(std::filesystem::path outbox, Mode mode, WallClock clock = systemWallClock());

    bool isSupported() override;
    bool registerApp(std::string_view appId) override;
    bool isInstalled() override;
    bool sendEmoticon(std::string_view gifLocation, std::string_view title, int scene) override;
    bool sendLink(std::string_view thumbPath, std::string_view url, std::string_view title,
                  std::string_view description, int scene) override;
    bool sendImage(std::string_view imagePath, std::string_view title, int scene) override;

    const std::filesystem::path& outbox() const { return outbox_; }

    // "installed", "not-installed", "unsupported".
    static std::optional<Mode> parseMode(std::string_view text);

private:
    struct Message;
    bool send(const Message& message);

    std::filesystem::path outbox_;
    Mode mode_;
    WallClock clock_;
    std::optional<std::string> appId_;
};

}  // namespace rt
