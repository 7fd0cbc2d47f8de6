#pragma once

#include "app/views/account/UIMenuBack.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <string>

namespace rt {
class Loader;
class TextField;
}  // namespace rt

namespace tovira {

// The version screen. Once the packaged "icons/144.png" has been read: the
// icon centred 200 above the middle, the drawn title art `FontTitle` 30 below
// it and 70 below that a box of four centred lines, the last two ending in
// the chat-group number and the contact address of the settings. Without
// the icon it shows only its frame and back button. "back" from its back
// button.
// Threads: the loop thread only.
class UIAbout : public rt::Sprite {
public:
    static constexpr const char* kIcon = "icons/144.png";

    UIAbout();
    ~UIAbout() override;

    // The box's four lines, joined by "\n".
    static std::string aboutText();
    // The box, once the icon has been read.
    rt::TextField* text() const { return text_.get(); }

private:
    void iconArrived();

    std::shared_ptr<rt::Loader> icon_;
    std::shared_ptr<rt::TextField> text_;
    MenuBackButton back_{*this};
    rt::ScopedConnection loaded_;
    rt::ScopedConnection failed_;
};

}  // namespace tovira
