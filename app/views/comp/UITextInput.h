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

// A labelled input line on the drawn background "TextInputBlank": the label at
// the left, then one editable field ("Arial" 30, theme colour) that shows the
// hint until the user first edits it. `content` is the hint until that edit
// and the field's text as of the user's last edit afterwards; every user edit
// updates it and then raises "change" (plain). Focusing the field empties it
// while it still shows the hint; once typed into, a field keeps its text on a
// new focus (a password field shows it masked), so what it shows is always
// what `content` holds.
// Threads: the loop thread only.
class UITextInput : public rt::Sprite {
public:
    static constexpr int kDefaultMaxChars = 100;

    UITextInput(std::shared_ptr<rt::DisplayObject> label, std::string hint = "", bool password = false,
                int maxChars = kDefaultMaxChars);
    ~UITextInput() override;

    const std::string& content() const { return content_; }

    rt::TextField& field() const { return *field_; }
    rt::MovieClip& background() const { return *background_; }

private:
    void onFocus();
    void onEdit(rt::Event& e);

    std::shared_ptr<rt::MovieClip> background_;
    std::shared_ptr<rt::DisplayObject> label_;
    std::shared_ptr<rt::TextField> field_;
    std::string hint_;
    std::string content_;
    bool password_;
    bool edited_ = false;
    rt::ScopedConnection focus_;
    rt::ScopedConnection change_;
};

}  // namespace tovira
