#pragma once

#include <string_view>

namespace rt {

// The messenger extension: registration of the application and the three
// kinds of message it can hand to the messenger. Every call answers with a
// success flag and returns only when the message has been handed over, so a
// file it names may be changed right after the call.
// Scenes: 0 a chat, 1 the timeline; passed on unchanged.
// Threads: the loop thread only.
class Messenger {
public:
    virtual ~Messenger() = default;

    // False where the device has no messenger integration at all.
    virtual bool isSupported() = 0;
    virtual bool registerApp(std::string_view appId) = 0;
    // True when the messenger application is on the device; never true on an
    // unsupported device.
    virtual bool isInstalled() = 0;

    // gifLocation: the native path of a GIF file.
    virtual bool sendEmoticon(std::string_view gifLocation, std::string_view title, int scene) = 0;
    virtual bool sendLink(std::string_view thumbPath, std::string_view url, std::string_view title,
                          std::string_view description, int scene) = 0;
    virtual bool sendImage(std::string_view imagePath, std::string_view title, int scene) = 0;
};

}  // namespace rt
