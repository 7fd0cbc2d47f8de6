#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Sprite.h"

#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

// The two-button sex toggle: `BtnMale` and `BtnFemale`, the current sex's
// button in front at (20, 20) on frame 2, the other behind at (0, 0) on frame 1.
// A tap anywhere on it swaps the two in a glide of 5 units a displayed frame;
// when both have arrived it raises "sexChange" (plain) once, whose handler is
// expected to switch `App::sex`, and then lays the buttons out for the sex it
// finds. Taps are refused while a swap runs and while `App::motionSynchroEnabled`
// is off (an avatar load, sex change or photo switch is under way), so a
// second change never starts over a first.
// Threads: the loop thread only.
class UISexChange : public rt::Sprite {
public:
    static constexpr rt::Point kBackSpot{0, 0};
    static constexpr rt::Point kFrontSpot{20, 20};
    static constexpr double kGlideStep = 5;

    UISexChange();
    ~UISexChange() override;

    // Lays the buttons out for `App::sex` ("w" or "m"); any other value leaves
    // them as they are.
    void setBtn();

    bool swapping() const { return swapping_; }
    rt::MovieClip& btnMale() const { return *male_; }
    rt::MovieClip& btnFemale() const { return *female_; }

private:
    void onTap();
    void stepGlide();

    std::shared_ptr<rt::MovieClip> male_;
    std::shared_ptr<rt::MovieClip> female_;
    rt::Point maleTarget_;
    rt::Point femaleTarget_;
    bool swapping_ = false;
    rt::ScopedConnection click_;
    rt::ScopedConnection frame_;
};

}  // namespace tovira
