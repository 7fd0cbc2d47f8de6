#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

// The caption's colour picker: an opaque backdrop over the whole screen and a
// grid of 32 swatches (8 rows of 4) centred in the design area. A tap on a
// swatch sets colorSelected, raises "ColorSelected" (plain) and takes the
// picker off its parent; a tap on the backdrop only takes it off.
// Threads: the loop thread only.
class UITextColorGrids : public rt::Sprite {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 8;
    static constexpr double kSwatchSize = 80;
    static constexpr double kGap = 10;
    // Left to right, top to bottom; the last two are the female and male text colours.
    static constexpr std::array<std::uint32_t, kColumns * kRows> kColors = {
        0xFFFFFF, 0xEF3300, 0x660066, 0x00CCFF,  //
        0x99999B, 0xCC0000, 0x9900CC, 0x00CC89,  //
        0x000000, 0xCC0033, 0x3300FF, 0x33FF00,  //
        0xFFCC00, 0xFF0066, 0x000066, 0x339900,  //
        0xFF9900, 0xEF00CC, 0x0000CC, 0xFFCC99,  //
        0x663300, 0x663399, 0x333399, 0x003399,  //
        0x33CCCC, 0xFFCCFF, 0xCCFFCC, 0x3399FF,  //
        0xCCFFFF, 0xFFFF66, 0xD62575, 0x159BC8,
    };

    UITextColorGrids();
    ~UITextColorGrids() override;

    std::uint32_t colorSelected() const { return colorSelected_; }
    void setColorSelected(std::uint32_t rgb) { colorSelected_ = rgb & 0xFFFFFF; }

    // The grid of swatches (its children are the swatches in table order).
    rt::Sprite& grid() const { return *grid_; }

private:
    void onSwatch(std::uint32_t rgb);
    void close();

    std::shared_ptr<rt::MovieClip> backdrop_;
    std::shared_ptr<rt::Sprite> grid_;
    std::uint32_t colorSelected_ = 0;
    std::vector<rt::ScopedConnection> listening_;
};

}  // namespace tovira
