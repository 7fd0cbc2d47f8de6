#pragma once

#include "app/net/PHPCalls.h"

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <list>
#include <memory>

namespace rt {
class MovieClip;
}

namespace tovira {

class UILoginPanel;
class UIOptionBtn;

// The login screen, and the one place every member login runs, automatic or
// typed. Built once by the root view at start-up, while the sex is still the
// start-up "w", so it always shows the female theme; the root view decides
// when it is on the screen. From the bottom up: the backdrop `PersonalBack`,
// the panel `UILoginPanel` (centred, 100 above the middle) and the back button
// `backBtn` at the bottom left, which raises "back" on the tap itself. The
// panel's "login" puts its texts into the record in memory and sends a typed
// login. Each request is answered by itself: two taps send two.
//
// Events (plain): "loginSucssess" (accepted: PersonalData holds the reply's
// sex and dress, the record's uid the reply's id, App::isLogin is true and the
// analytics have the member sign-in), "loginField" (a typed login rejected),
// "autoLoginField" (an automatic login rejected), "back".
// Threads: the loop thread only. Lifetime: an answer that arrives after the
// screen is gone is dropped.
class UILoginMain : public rt::Sprite {
public:
    static constexpr double kToastMs = 1000;
    // An automatic login that got no answer is sent again after this long.
    static constexpr double kRetryMs = 5000;

    UILoginMain();
    ~UILoginMain() override;

    // Sends "login" with the record's username and password as they stand.
    void doLogin(bool isAuto);

    UILoginPanel& panel() const { return *panel_; }

private:
    void onAnswer(PHPComm& answer, bool isAuto);
    void raise(const char* type);

    std::shared_ptr<rt::MovieClip> backdrop_;
    std::shared_ptr<UILoginPanel> panel_;
    std::shared_ptr<UIOptionBtn> backBtn_;
    PHPCalls calls_;
    rt::ScopedConnection panelLogin_;
    rt::ScopedConnection backTap_;
    rt::TimerHandle retry_;
};

}  // namespace tovira
