#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {
class MovieClip;
class TextField;
}  // namespace rt

namespace tovira {

class UIToggleSwitch;

// The text tab's page: the drawn "TextEditor" of the sex's frame with the
// caption's text in `txtInput` (the hint "请输入文字内容..." in grey while
// there is none), the direction switch, the fill and outline buttons with a
// swatch of each colour and the delete button.
//
// The field only shows: a tap on `txtArea` opens the main screen's entry
// panel, whose OK comes back through setTxt. The colour buttons open the main
// screen's colour picker.
//
// Events (plain, not bubbling): "txtChange" (ParamEvent {"text": the committed
// text}, never empty), "txtDelete", "txtDirectChanged".
//
// The direction and the two colours the swatches show are class-wide: they
// outlive every editor (a new one is made at each opening of the text tab)
// and last until the application ends; nothing of them is stored.
// Threads: the loop thread only.
class UITextEditor : public rt::Sprite {
public:
    static constexpr int HORIZONTAL = 0;
    static constexpr int VERTICAL = 1;
    static constexpr int kMaxChars = 15;
    static constexpr double kSwatchSize = 30;
    static constexpr double kSwatchInset = 20;
    static inline const char* const kHint = "请输入文字内容...";
    static constexpr std::uint32_t kHintColor = 0xCCCCCC;

    static inline int direct = HORIZONTAL;
    static inline std::uint32_t fillColor = 0x000000;
    static inline std::uint32_t lineColor = 0xFFFFFF;
    // Back to the state of a new start (tests).
    static void reset();
    // The text in black, or the hint in grey when there is none (the editor's and the panel's field).
    static void showTextOrHint(rt::TextField& field, const std::string& text);

    explicit UITextEditor(const std::string& text);
    ~UITextEditor() override;

    // Shows the text in black and commits it (an empty text commits nothing).
    void setTxt(const std::string& text);
    void setFillColor(std::uint32_t rgb);
    void setLineColor(std::uint32_t rgb);

    rt::MovieClip& art() const { return *art_; }
    rt::TextField& input() const { return *input_; }
    rt::Sprite& fillSwatch() const { return *fillSwatch_; }
    rt::Sprite& lineSwatch() const { return *lineSwatch_; }
    UIToggleSwitch& directionSwitch() const { return *toggle_; }

private:
    std::shared_ptr<rt::Sprite> makeSwatch(const char* name, const char* button);
    static void paint(rt::Sprite& swatch, std::uint32_t rgb);
    void commit();
    void onDelete();
    void raise(const char* type);

    std::shared_ptr<rt::MovieClip> art_;
    std::shared_ptr<rt::TextField> input_;
    std::shared_ptr<rt::Sprite> fillSwatch_;
    std::shared_ptr<rt::Sprite> lineSwatch_;
    std::shared_ptr<UIToggleSwitch> toggle_;
    std::vector<rt::ScopedConnection> listening_;
};

}  // namespace tovira
