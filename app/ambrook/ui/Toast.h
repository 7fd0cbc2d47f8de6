#pragma once

#include "runtime/display/TextFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace rt {
class DisplayObjectContainer;
class Sprite;
}  // namespace rt

namespace tovira {

// A timed message box. Constructing one shows it: a rounded box with the text,
// centred in a containerWidth x containerHeight area of the container and moved
// offsetY below its centre, fully visible for `delayMs`, then fading by 0.05
// opacity a displayed frame until it is gone (20 frames). The caller need not
// keep the object: the box lives in the container and removes itself.
// The box takes no pointer input; taps reach what lies beneath it.
// The wait starts once the box is on a stage (the stage's loop runs it).
class Toast {
public:
    static constexpr std::uint32_t kDefaultBackColor = 0x333333;

    // Without a format: "Times New Roman", 20, white, centred.
    Toast(std::string text, rt::DisplayObjectContainer& container, double containerWidth, double containerHeight,
          double offsetY, double delayMs, std::optional<rt::TextFormat> format = std::nullopt,
          std::optional<std::uint32_t> backColor = std::nullopt);

    // The application's standard message: white Arial of `size` on the default
    // box, on App::stage, 300 units below the centre of the design area.
    // Nothing happens without a stage.
    static void show(std::string text, double delayMs, double size = 40);

    // The box while it is shown.
    std::shared_ptr<rt::Sprite> box() const { return box_.lock(); }

private:
    std::weak_ptr<rt::Sprite> box_;
};

}  // namespace tovira
