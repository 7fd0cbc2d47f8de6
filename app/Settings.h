#pragma once

#include "runtime/device/PhotoSourceSettings.h"
#include "runtime/device/MessengerOutbox.h"
#include "runtime/io/KeyCodec.h"
#include "runtime/io/Result.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovira {

using Key7 = rt::Key7;

// Why the settings could not be made: a bad flag or value (exit code 2), or a
// request for the help text (exit code 0, the text in `message`).
struct SettingsError {
    std::string message;
    int exitCode = 2;
};

// The deployment's settings. Each value comes from, in this order of
// precedence: a command-line flag, a TOVIRA_* environment variable, the value
// compiled into the build.
//
//   flag                  variable                   value
//   --site-root URL       TOVIRA_SITE_ROOT           application-server site root
//   --asset-base URL      TOVIRA_ASSET_BASE          asset-server base address
//   --model-key K         TOVIRA_MODEL_KEY           7 bytes, "0x3A,0x11,..." or decimal
//   --motion-key K        TOVIRA_MOTION_KEY          7 bytes
//   --analytics-key S     TOVIRA_ANALYTICS_KEY
//   --analytics-channel S TOVIRA_ANALYTICS_CHANNEL
//   --wechat-appid S      TOVIRA_WECHAT_APPID
//   --gif-encoder-id S    TOVIRA_GIF_ENCODER_ID
//   --qq-group S          TOVIRA_QQ_GROUP            the chat-group number on the version screen
//   --contact-email S     TOVIRA_CONTACT_EMAIL       the contact address on the version screen
//   --home DIR            TOVIRA_HOME                holds documents/ and storage/
//   --package DIR         TOVIRA_PACKAGE_DIR         the folder that holds Public/
//   --screen WxH          TOVIRA_SCREEN              window size in pixels (host)
//   --messenger-outbox DIR TOVIRA_MESSENGER_OUTBOX   the desktop messenger's outbox (default storage/outbox)
//   --messenger M         TOVIRA_MESSENGER           installed (default), not-installed or unsupported
//   --camera C            TOVIRA_CAMERA              auto (default), v4l2:DEVICE, file:PATH, pattern or cancel
//   --album A             TOVIRA_ALBUM               chooser (default), chooser:DIR, file:PATH or cancel
//                                                    (the window host's; a headless run answers from its script)
//
// The scripted run (flags only; every one of them needs --script):
//   --headless            runs offscreen; needs --script
//   --script FILE         the script the headless run walks
//   --out DIR             artefacts and the script's relative paths (default: the script's folder)
//   --io settle|free      how frames wait for I/O in flight (default settle)
//   --settle-ms MS        an operation older than this stops holding frames back (default 2000)
//   --timeout SECONDS     real-time limit of the whole run
//   --log FILE            diagnostics go here instead of stderr
struct Settings {
    std::string siteRoot;   // ends with "/"
    std::string assetBase;  // ends with "/"
    Key7 modelKey{};
    Key7 motionKey{};
    std::string analyticsKey;
    std::string analyticsChannel;
    std::string wechatAppId;
    std::string gifEncoderId;
    std::string qqGroup;
    std::string contactEmail;
    std::optional<std::filesystem::path> home;  // unset: the platform's default home
    std::filesystem::path packageDir;
    std::optional<std::pair<int, int>> screen;  // width, height
    // The desktop messenger: its outbox (unset: storage/outbox) and the device it stands in for.
    std::optional<std::filesystem::path> messengerOutbox;
    rt::MessengerOutbox::Mode messenger = rt::MessengerOutbox::Mode::Installed;
    rt::CameraSetting camera;
    rt::AlbumSetting album;

    enum class ScriptIo { Settle, Free };
    bool headless = false;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> out;
    ScriptIo io = ScriptIo::Settle;
    int settleMs = 2000;
    std::optional<double> timeoutSeconds;
    std::optional<std::filesystem::path> logFile;

    using Environment = std::function<std::optional<std::string>(std::string_view name)>;

    // The compiled-in values.
    static Settings defaults();
    static rt::Result<Settings, SettingsError> parse(int argc, const char* const* argv);
    static rt::Result<Settings, SettingsError> parse(int argc, const char* const* argv, const Environment& environment);
    static std::optional<std::string> processEnvironment(std::string_view name);

    // "0x3A,0x11,..." or "58,17,...": exactly seven values of 0 to 255.
    static std::optional<Key7> parseKey(std::string_view text);
    // "720x1280".
    static std::optional<std::pair<int, int>> parseScreen(std::string_view text);
};

}  // namespace tovira
