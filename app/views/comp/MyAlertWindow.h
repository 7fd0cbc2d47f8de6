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

// The modal message box: the drawn symbol `AlertWindow` of the theme of the
// moment it is made, with its children `okBtn`, `cancelBtn`, `enterBtn` and
// `txt`. The owner adds it to the stage; on its first arrival there it lays
// itself out, centred in the design area over a black sheet at 0.8 opacity
// that covers the design area (not the letterbox margins) and takes every tap
// that misses the box. OK takes the box off its parent and then raises
// "enterMe"; Cancel only takes it off.
// Threads: the loop thread only.
class MyAlertWindow : public rt::Sprite {
public:
    // The only type: OK and Cancel.
    static constexpr int OK_CANCEL = 1;
    static constexpr double kSheetAlpha = 0.8;

    // Any type other than 1 fails a precondition naming it.
    MyAlertWindow(std::string text, int type);
    ~MyAlertWindow() override;

    const std::string& text() const { return text_; }
    int type() const { return type_; }

private:
    void layout();
    void close();

    std::string text_;
    int type_;
    std::shared_ptr<rt::MovieClip> art_;
    rt::ScopedConnection added_;
    rt::ScopedConnection ok_;
    rt::ScopedConnection cancel_;
};

}  // namespace tovira
