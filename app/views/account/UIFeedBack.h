#pragma once

#include "app/net/PHPCalls.h"
#include "app/views/account/UIMenuBack.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <list>
#include <memory>

namespace rt {
class TextField;
}

namespace tovira {

class UILoginButton;

// The feedback form: a word-wrapping, multi-line field over the drawn box
// `FeedbackText` and the button "提交反馈", which sends "bug" with the
// record's uid and the field's text exactly as typed, empty too. Accepted:
// the server's info for 2000 ms and the field emptied; refused: info for
// 1000 ms and the text stays; no answer: nothing. "back" from its back button.
// Threads: the loop thread only. Lifetime: answers that arrive after the
// screen is gone are dropped.
class UIFeedBack : public rt::Sprite {
public:
    UIFeedBack();
    ~UIFeedBack() override;

    rt::TextField& field() const { return *field_; }

private:
    void submit();
    void answered(PHPComm& comm);

    std::shared_ptr<rt::TextField> field_;
    std::shared_ptr<UILoginButton> sendBtn_;
    MenuBackButton back_{*this};
    PHPCalls calls_;
    std::list<rt::ScopedConnection> connections_;
};

}  // namespace tovira
