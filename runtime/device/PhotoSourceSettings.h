#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace rt {

// Where the desktop's camera pictures come from:
//   auto           the first V4L2 capture node (/dev/video0) when it opens as a
//                  capture device, otherwise the test card (a trace says which)
//   v4l2:DEVICE    that V4L2 device
//   file:PATH      an upright still
//   pattern        a generated upright 640 x 480 test card
//   cancel         every capture is cancelled
struct CameraSetting {
    enum class Kind { Auto, V4l2, File, Pattern, Cancel };
    Kind kind = Kind::Auto;
    std::filesystem::path path;  // the device or the file
    static std::optional<CameraSetting> parse(std::string_view text);
};

// Where the desktop's camera roll picks come from:
//   chooser        the window host's file chooser, in XDG Pictures (then HOME)
//   chooser:DIR    the same, starting in DIR
//   file:PATH      every pick returns this file
//   cancel         every pick is cancelled
struct AlbumSetting {
    enum class Kind { Chooser, File, Cancel };
    Kind kind = Kind::Chooser;
    std::filesystem::path path;
    static std::optional<AlbumSetting> parse(std::string_view text);
};

}  // namespace rt
