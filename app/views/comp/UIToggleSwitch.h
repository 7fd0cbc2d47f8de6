#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextFormat.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rt {
class MovieClip;
}

namespace tovira {

// The two-position drag switch: a knob dragged along a bar that snaps, on the
// release of the pointer anywhere on the screen, to the nearer of its two
// positions one knob width apart, shows that position's caption and runs the
// owner's release action with it (on every release, also an unchanged one).
// The bar only shows. Coordinates are those of the knob's parent, which holds
// bar and knob; position p puts the knob at base x + p x knob width, and the
// drag stays between those two places at the track y.
//
// The three uses of the app each have a maker below. For the two that come as
// a symbol of their own, the switch holds that symbol; for the caption
// direction bar and knob stay in the text editor's art and the editor keeps
// the switch.
// Threads: the loop thread only.
class UIToggleSwitch : public rt::Sprite {
public:
    enum class Track { AtBar, AtZero };

    struct Use {
        std::array<std::string, 2> captions;
        // Where position 0 and the drag's row lie: at the bar's x and y, or at 0, 0.
        Track track = Track::AtBar;
        // Applied to the knob's caption over the art's own format.
        std::optional<rt::TextFormat> captionFormat;
    };
    using ReleaseAction = std::function<void(UIToggleSwitch& self, int position)>;

    // Bar and knob must share a parent; the knob needs a text child "txt".
    UIToggleSwitch(std::shared_ptr<rt::MovieClip> bar, std::shared_ptr<rt::MovieClip> knob, Use use,
                   ReleaseAction onRelease);
    ~UIToggleSwitch() override;

    // The caption direction on the text editor: the pair "toggleBar1" and
    // "toggleBtn1" of the editor's art for the sex "w", the pair ending in 2
    // otherwise; "横向" / "竖向". The editor's action sets its direction and
    // raises its "txtDirectChanged"; the editor calls setToggle with it.
    static std::shared_ptr<UIToggleSwitch> makeCaptionDirection(rt::MovieClip& editor, ReleaseAction onRelease);
    // The sex on the registration form: the symbol "UIToggle", "男" at 0 and
    // "女" at 1 in "黑体" 20 white, starting at 0 when `PersonalData::sex` is "m"
    // and at 1 otherwise; the action receives "m" for 0 and "w" for 1.
    static std::shared_ptr<UIToggleSwitch> makeRegistrationSex(std::function<void(const std::string& sex)> onSex);
    // The face mode on the photo start page: the symbol "FaceModeToggle",
    // "2D模式" / "3D模式", starting at 0 when `App::faceMode` is 2 and at 1
    // otherwise. A release sets `App::faceMode` to 2 - position, copies it to
    // the record's "facemode" and raises "faceModeChanged" (bubbling) here.
    static std::shared_ptr<UIToggleSwitch> makeFaceMode();

    // Places the knob on the position and shows its caption; applies nothing.
    void setToggle(int position);
    int toggleIndex() const { return toggleIndex_; }
    double knobWidth() const { return knobWidth_; }
    bool dragging() const { return release_.connected(); }

    rt::MovieClip& bar() const { return *bar_; }
    rt::MovieClip& knob() const { return *knob_; }

private:
    double baseX() const;
    double trackY() const;
    void onPress();
    void onRelease();

    std::shared_ptr<rt::MovieClip> bar_;
    std::shared_ptr<rt::MovieClip> knob_;
    Use use_;
    ReleaseAction onRelease_;
    double knobWidth_ = 0;
    int toggleIndex_ = 0;
    rt::ScopedConnection press_;
    rt::ScopedConnection release_;
};

}  // namespace tovira
