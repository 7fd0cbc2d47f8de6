#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>

namespace tovira {

class PHPComm;

// The login screen, and the one place every member login runs, automatic or
// typed. Built once by the root view at start-up; the root view decides when
// it is on the screen. This build carries the login itself (doLogin) but not
// yet the screen's panel and fields, so nothing puts it on the screen.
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

private:
    void onAnswer(bool isAuto);
    void raise(const char* type);

    std::shared_ptr<PHPComm> request_;
    rt::ScopedConnection answered_;
    rt::ScopedConnection failed_;
    rt::TimerHandle retry_;
};

}  // namespace tovira
