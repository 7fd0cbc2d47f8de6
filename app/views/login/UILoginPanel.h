#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class MovieClip;
class TextField;
}  // namespace rt

namespace tovira {

// The login form: the drawn "LoginPanel" in the theme of the moment with two
// plain input fields over its wells (the account at (121, 105), the password,
// masked, at (121, 190); 414 x 44, black Arial 40, no hint, no limit) and its
// button "loginBtn". `username` and `password` follow their fields on every
// edit. A tap on the button toasts "请输入邮箱" or "请输入密码" (1000 ms) for
// an empty field, else raises "login" (plain). The fields are not input
// lines, so a new focus never empties them.
// Threads: the loop thread only.
class UILoginPanel : public rt::Sprite {
public:
    static constexpr double kToastMs = 1000;

    UILoginPanel();
    ~UILoginPanel() override;

    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }

    rt::TextField& accountField() const { return *account_; }
    rt::TextField& passwordField() const { return *secret_; }
    rt::MovieClip& art() const { return *art_; }

private:
    void onLoginTap();

    std::shared_ptr<rt::MovieClip> art_;
    std::shared_ptr<rt::TextField> account_;
    std::shared_ptr<rt::TextField> secret_;
    std::string username_;
    std::string password_;
    rt::ScopedConnection accountChanged_;
    rt::ScopedConnection secretChanged_;
    rt::ScopedConnection loginTap_;
};

}  // namespace tovira
