#pragma once

#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class MovieClip;
class TextField;
}  // namespace rt

namespace tovira {

// The large captioned button of the account screens: the drawn "BigButton2"
// for the sex "w", "BigButton" otherwise, with the caption in white Arial 30
// centred on it. Its tap is the ordinary immediate "click".
// Threads: the loop thread only.
class UILoginButton : public rt::Sprite {
public:
    explicit UILoginButton(std::string caption);
    ~UILoginButton() override;

    rt::TextField& caption() const { return *caption_; }

private:
    std::shared_ptr<rt::MovieClip> art_;
    std::shared_ptr<rt::TextField> caption_;
};

}  // namespace tovira
