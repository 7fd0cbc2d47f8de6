#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <memory>
#include <string>
#include <vector>

namespace rt {
class MovieClip;
class TextField;
}  // namespace rt

namespace tovira {

// The caption's entry panel: a transparent backdrop that takes every tap
// outside the panel, and the drawn "TxtEnterPanel" of the sex's frame with
// its input field `txt` (at most 15 characters typed), OK and Cancel. Once on
// the stage it gives its field the keyboard focus.
//
// Without a text the field shows the hint "请输入文字内容..." in grey, and a
// focus empties it while it still shows the hint; text the user typed stays
// on a later focus (a tap on the art takes the focus away, a tap on the field
// gives it back).
//
// Events (plain, not bubbling): "txtOk" (ParamEvent {"str": the field's
// text}) and "txtCancel"; the owner takes the panel off.
// Threads: the loop thread only.
class UITextEnterPanel : public rt::Sprite {
public:
    static constexpr double kOffsetX = 5;
    static constexpr double kOffsetY = -100;

    explicit UITextEnterPanel(const std::string& text);
    ~UITextEnterPanel() override;

    rt::MovieClip& art() const { return *art_; }
    rt::TextField& field() const { return *field_; }

private:
    bool showsHint() const;
    void onFocus();

    std::shared_ptr<rt::MovieClip> backdrop_;
    std::shared_ptr<rt::MovieClip> art_;
    std::shared_ptr<rt::TextField> field_;
    std::vector<rt::ScopedConnection> listening_;
};

}  // namespace tovira
