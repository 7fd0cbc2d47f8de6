#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class TextField;
}

namespace tovira {

class UIOptionBtn;

// The back button of an account screen: a UIOptionBtn of type PREV at
// (60, 60) whose delayed "clicked" makes `screen` raise "back" (plain). The
// caller adds `button` where it belongs and keeps `clicked`.
struct MenuBackButton {
    std::shared_ptr<UIOptionBtn> button;
    rt::ScopedConnection clicked;

    explicit MenuBackButton(rt::DisplayObject& screen);
};

// The frame of every account screen: backdrop, title bar with its title in
// white Arial 50, and the bottom piece, all in the theme of the moment.
// Threads: the loop thread only.
class UIMenuBack : public rt::Sprite {
public:
    explicit UIMenuBack(std::string title);
    ~UIMenuBack() override;

    rt::TextField& title() const { return *title_; }

private:
    std::shared_ptr<rt::TextField> title_;
};

}  // namespace tovira
