#pragma once

#include "runtime/core/Loop.h"
#include "runtime/device/PhotoSourceSettings.h"
#include "runtime/device/PhotoSources.h"
#include "runtime/device/Viewfinder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The desktop's photo sources. A camera hands over what a portrait phone's
// sensor gives: on a portrait screen the upright picture turned 90°
// counter-clockwise, otherwise the picture as it is (the app turns it back).
// A still file is first turned upright by its EXIF orientation. With a
// viewfinder a capture shows the camera's live frames (or the still) there and
// answers with the frame the user takes; without one it answers at once. A capture
// abandoned by the app takes the viewfinder down and lets the device go at once. The roll hands
// over the picked file's bytes as stored; a file that cannot be read fails. A pick the
// app abandons takes the chooser down at once.
// Threads: the loop thread only; V4L2 captures run on a worker of their own,
// which the sources wait for when they go.
class DesktopPhotoSources final : public PhotoSources {
public:
    // Shows a chooser for PNG and JPEG pictures starting in the folder and
    // answers with the chosen file, or nothing when the user cancelled or no
    // chooser can be shown. What it returns takes the chooser down without an
    // answer. Supplied by the window host.
    using Chooser = std::function<std::function<void()>(
        const std::filesystem::path& startDir, std::function<void(std::optional<std::filesystem::path>)> chosen)>;

    DesktopPhotoSources(Loop& loop, CameraSetting camera, AlbumSetting album, bool portraitScreen,
                        Chooser chooser = {}, std::shared_ptr<Viewfinder> viewfinder = {});
    ~DesktopPhotoSources() override;

    PhotoRequest capture(Answer answer) override;
    PhotoRequest browse(Answer answer) override;

    // The generated test card: colour bars and a centred oval, upright.
    static Image testCard();
    // What the sensor of a phone held upright gives for the upright picture.
    static Image asSensor(Image upright, bool portraitScreen);
    // The XDG Pictures folder, else HOME, else the working folder.
    static std::filesystem::path picturesFolder();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rt
