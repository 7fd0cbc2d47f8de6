#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <vector>

namespace rt {
class MovieClip;
}

namespace tovira {

class UIOptionBtn;

// The fitting page: the previous button `prevBtn` ("rePickPhoto"), the next
// button `nextBtn` ("next"), the tool bar `Tools` and the four arrows. Each of
// the eight controls raises its event (bubbling) once when pressed and, held
// for 500 ms, once on every displayed frame after that until the pointer goes
// up anywhere on the stage. Loop thread only; the timer and the repeat end
// with the page.
class UIPhotoSizeAdjustPage : public rt::Sprite {
public:
    static constexpr int MOVE_LEFT = 1;
    static constexpr int MOVE_RIGHT = 2;
    static constexpr int MOVE_UP = 3;
    static constexpr int MOVE_DOWN = 4;
    static constexpr int ROTATE_LEFT = 5;
    static constexpr int ROTATE_RIGHT = 6;
    static constexpr int ZOOM_UP = 7;
    static constexpr int ZOOM_DOWN = 8;
    static constexpr double kHoldMs = 500;

    UIPhotoSizeAdjustPage();
    ~UIPhotoSizeAdjustPage() override;

    // The event of a control code ("moveLeft", ..., "zoomDown").
    static const char* eventOf(int code);
    int heldCode() const { return held_; }
    bool repeating() const { return repeat_.connected(); }
    // Stops any hold at once (the page going away).
    void releaseHold();

private:
    void press(int code);
    void raise(int code);

    std::shared_ptr<UIOptionBtn> prev_;
    std::shared_ptr<UIOptionBtn> next_;
    std::shared_ptr<rt::MovieClip> tools_;
    std::vector<std::shared_ptr<rt::MovieClip>> arrows_;
    std::vector<rt::ScopedConnection> listening_;
    int held_ = 0;
    rt::TimerHandle holdTimer_;
    rt::ScopedConnection repeat_;
    rt::ScopedConnection stageUp_;
};

}  // namespace tovira
