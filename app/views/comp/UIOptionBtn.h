#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <optional>

namespace rt {
class MovieClip;
}

namespace tovira {

// The themed round icon button (the drawn symbol `BtnPersonal`, its child clip
// `icon` on the icon's frame). A tap plays the spring scale-in and raises
// "clicked" (plain) 400 ms later; taps in between are lost. Touched anywhere,
// the button itself is the target (its art takes no pointer input of its own).
// With a target position the button flies there from where the owner put it,
// 50 units a displayed frame, from its first frame on the stage; it takes taps
// while it flies.
// Threads: the loop thread only. Lifetime: the pending "clicked" holds the
// button weakly; a button destroyed before it fires raises nothing.
class UIOptionBtn : public rt::Sprite {
public:
    static constexpr int OPTION = 1;
    static constexpr int P_INFO = 2;
    static constexpr int HEAD = 3;
    static constexpr int MAIL = 4;
    static constexpr int PASSWORD = 5;
    static constexpr int LOGIN = 6;
    static constexpr int BUY = 7;
    static constexpr int HOME = 8;
    static constexpr int PREV = 9;
    static constexpr int NEXT = 10;
    static constexpr int RESET = 11;
    static constexpr int RENDER = 12;
    static constexpr int PHOTO = 13;
    static constexpr int ALUMB = 14;
    static constexpr int DELETE = 15;
    static constexpr int SHARE = 16;
    static constexpr int SAVE = 17;
    static constexpr int TOVIRA = 18;
    static constexpr int SKIP = 19;

    static constexpr double kClickDelayMs = 400;
    static constexpr double kFlyStep = 50;

    // The type is an icon, 1 to 19 (otherwise a precondition fails).
    explicit UIOptionBtn(int type, std::optional<rt::Point> target = std::nullopt);
    ~UIOptionBtn() override;

    int type() const { return type_; }
    void setType(int type);
    // Shows the frame of the current `sex` of App again.
    void changeUI();

    bool acceptsTaps() const { return accepting_; }
    bool flying() const { return flight_.connected(); }

private:
    void onTap();
    void flyStep();

    std::shared_ptr<rt::MovieClip> art_;
    int type_ = OPTION;
    std::optional<rt::Point> target_;
    bool accepting_ = true;
    rt::ScopedConnection tap_;
    rt::ScopedConnection added_;
    rt::ScopedConnection flight_;
};

}  // namespace tovira
