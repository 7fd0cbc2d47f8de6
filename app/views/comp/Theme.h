#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace rt {
class DisplayObjectContainer;
class MovieClip;
}

namespace tovira {

// The sex theme of the interface, read from `App::sex` at the moment of the
// call: two-frame symbols show frame 1 for "w" and frame 2 otherwise, texts
// take the female or the male accent. Any value but "w" counts as male, so a
// widget built before the sign-in still shows a whole theme.
class Theme {
public:
    Theme() = delete;

    static constexpr std::uint32_t kFemaleText = 0xD62575;
    static constexpr std::uint32_t kMaleText = 0x159BC8;

    static int frame();
    static std::uint32_t textColor();
    // A new instance of a symbol of `App::symbols`. The widgets cannot work
    // without their art, so a missing library or symbol throws
    // std::runtime_error naming it.
    static std::shared_ptr<rt::MovieClip> symbol(std::string_view name);
    // A new instance of a full-screen backdrop symbol (drawn around its own
    // centre), named `instanceName` and centred on the game area.
    static std::shared_ptr<rt::MovieClip> backdrop(std::string_view name, std::string_view instanceName);

    // The small loading spinner of cells and pop-ups, playing at (x, y) of
    // `parent`, where it lets taps through.
    static std::shared_ptr<rt::MovieClip> startSpinner(rt::DisplayObjectContainer& parent, double x = 0,
                                                       double y = 0);
    // Stops and removes it; nothing when it is already gone.
    static void stopSpinner(rt::DisplayObjectContainer& parent, std::shared_ptr<rt::MovieClip>& spinner);
};

}  // namespace tovira
