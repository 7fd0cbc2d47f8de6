#pragma once

#include "app/views/account/UIMenuBack.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <list>
#include <string>

namespace tovira {

// The personal-information screen: five input lines and two buttons, top to
// bottom with 10 units between one's bottom and the next one's top. The texts
// follow their lines; the buttons change nothing, because the server has no
// command for a new address or password. "back" from its back button.
// Threads: the loop thread only.
class UIEmailEdit : public rt::Sprite {
public:
    UIEmailEdit();
    ~UIEmailEdit() override;

    const std::string& email() const { return email_; }
    const std::string& pw() const { return pw_; }
    const std::string& oldPw() const { return oldPw_; }
    const std::string& newPw1() const { return newPw1_; }
    const std::string& newPw2() const { return newPw2_; }

private:
    std::string email_, pw_, oldPw_, newPw1_, newPw2_;
    MenuBackButton back_{*this};
    std::list<rt::ScopedConnection> connections_;
};

}  // namespace tovira
