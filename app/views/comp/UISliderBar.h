#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <array>
#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

// The slide-in panel of three sliders of the photo colour step (the symbol
// "SliderBar" with "slider1".."slider3", each with a knob "btn" that moves from
// x 0 to 460). The panel waits below the bottom edge; show() slides it up 30
// units a displayed frame, hide() down again, and the last call wins from
// where the panel is. Once it is up, a tap anywhere but on the panel's own
// drawing or a knob hides it. Dragging a knob sets its value in `scaleValues`
// on every pointer move and raises "adjustColor" (bubbling); the drag ends on
// a release anywhere.
// Threads: the loop thread only.
class UISliderBar : public rt::Sprite {
public:
    static constexpr double kSlideStep = 30;
    static constexpr double kTrackLength = 460;

    // [0] smoothing 0..100, [1] brightness -50..50, [2] hue -10..10; class-wide,
    // outliving every panel.
    static inline std::array<double, 3> scaleValues{0, 0, 0};

    UISliderBar();
    ~UISliderBar() override;

    void show();
    void hide();
    // Knobs to their start places, every value to 0, then "adjustColor".
    void reset();
    // At rest below the design area at once, no longer listening on the stage
    // (its page is hidden).
    void putAway();

    enum class State { Hidden, SlidingIn, Shown, SlidingOut };
    State state() const { return state_; }
    rt::MovieClip& panel() const { return *panel_; }
    rt::MovieClip& knob(int slider) const { return *knobs_.at(static_cast<size_t>(slider)); }

private:
    void step();
    void onStageTap(rt::Event& e);
    void startKnobDrag(int slider);
    void endKnobDrag();
    enum class Raise { Always, WhenChanged };
    void updateValue(Raise raise);
    void adjustColor();

    std::shared_ptr<rt::MovieClip> panel_;
    std::array<std::shared_ptr<rt::MovieClip>, 3> knobs_;
    double panelHeight_ = 0;
    State state_ = State::Hidden;
    int dragged_ = -1;
    std::array<rt::ScopedConnection, 3> knobPress_;
    rt::ScopedConnection frame_;
    rt::ScopedConnection stageTap_;
    rt::ScopedConnection dragMove_;
    rt::ScopedConnection dragRelease_;
};

}  // namespace tovira
