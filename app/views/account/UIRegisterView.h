#pragma once

#include "app/views/account/RegisterChecks.h"
#include "app/net/PHPCalls.h"
#include "app/views/account/UIMenuBack.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <list>
#include <memory>
#include <string>
#include <string_view>

namespace tovira {

class UILoginButton;
class UIOptionBtn;
class UITextInput;
class UIToggleSwitch;

// The guest's registration form. Each text follows its line's `content` on the
// line's change, so a line never edited leaves its value "" whatever hint it
// shows. A tap on the button runs the checks (the first failure is toasted for
// 2000 ms and nothing is sent), else sends "register" with the record's uid.
// Accepted: the server's info for 2000 ms, the record's username and password
// become the address and password (in memory; the root view writes it), then
// "registerOK" (bubbling). Refused: info for 1000 ms, the values stay.
// "back" (plain) follows the back button's delayed "clicked".
// Threads: the loop thread only. Lifetime: requests still out when the form
// is destroyed are abandoned.
class UIRegisterView : public rt::Sprite {
public:
    UIRegisterView();
    ~UIRegisterView() override;

    static bool regEmail(std::string_view text) { return tovira::regEmail(text); }
    static bool regPhoneNumber(std::string_view text) { return tovira::regPhoneNumber(text); }

    const std::string& mailUrl() const { return fields_.mailUrl; }
    const std::string& password1() const { return fields_.password1; }
    const std::string& password2() const { return fields_.password2; }
    const std::string& nickName() const { return fields_.nickName; }
    const std::string& sex() const { return sex_; }

private:
    void submit();
    void answered(PHPComm& comm);

    RegisterFields fields_;
    std::string sex_;
    MenuBackButton back_{*this};
    std::shared_ptr<UIToggleSwitch> sexSwitch_;
    std::shared_ptr<UILoginButton> registerBtn_;
    PHPCalls calls_;
    std::list<rt::ScopedConnection> connections_;
};

}  // namespace tovira
