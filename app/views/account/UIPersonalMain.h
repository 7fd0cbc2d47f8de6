#pragma once

#include "app/views/account/UIMenuBack.h"

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class TextField;
}

namespace tovira {

class UIOptionBtn;

// A menu item of the personal centre: the drawn "MenuBtn" in the theme with
// its label in Arial 40 in the theme colour at x 80; the label is also the
// key its tap is dispatched by.
class UIPersonalLabel : public rt::Sprite {
public:
    explicit UIPersonalLabel(std::string label);
    ~UIPersonalLabel() override;

    const std::string& label() const { return label_; }

private:
    std::string label_;
    std::shared_ptr<rt::TextField> text_;
};

// The personal centre: the account menu over the main screen, its items by
// `App::loginState` at the moment it is built. Raises "back" (plain; the main
// screen removes it), "showLogin" and "exitLogin" (bubbling, for the root
// view); a registration's bubbling "registerOK" passes through and also makes
// it raise "back". A sub-screen hides the menu layer until its "back".
// Threads: the loop thread only.
class UIPersonalMain : public rt::Sprite {
public:
    UIPersonalMain();
    ~UIPersonalMain() override;

    // The item captions for an account state, top to bottom.
    static std::vector<std::string> itemsFor(int loginState);

    rt::Sprite& menu() const { return *menu_; }
    rt::DisplayObject* subScreen() const { return sub_.get(); }

private:
    void onItem(const std::string& label);
    void open(std::shared_ptr<rt::DisplayObject> screen);
    void closeSub();
    void raise(const char* type, bool bubbles = false);

    std::shared_ptr<rt::Sprite> menu_;
    MenuBackButton back_{*this};
    std::shared_ptr<rt::DisplayObject> sub_;
    rt::ScopedConnection subBack_;
    rt::ScopedConnection registered_;
    std::list<rt::ScopedConnection> connections_;
};

}  // namespace tovira
