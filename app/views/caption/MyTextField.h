#pragma once

#include "runtime/display/Sprite.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rt {
class TextField;
}

namespace tovira {

// The caption clip: one line (or, vertically, one column) of bold text in a
// font and size, its fill colour and a glow of the outline colour around it.
// The text field is always centred on the clip's origin, so the clip's
// position is the caption's centre and zoom and rotation turn about it. The
// field takes no pointer input: a press on the text is the clip's.
// The layout follows `UITextEditor::direct`: vertically the field wraps at a
// width of the size, so CJK text runs down one character a line.
// Threads: the loop thread only.
class MyTextField : public rt::Sprite {
public:
    static constexpr double kGlowBlur = 10;
    static constexpr double kGlowStrength = 10;

    MyTextField(std::string font, std::uint32_t fillColor, std::uint32_t lineColor, int size);
    ~MyTextField() override;

    const std::string& text() const;
    void setText(const std::string& text);
    // Lays the text out again for the current direction and centres it.
    void changeDirect();

    std::uint32_t fillColor() const { return fillColor_; }
    void setFillColor(std::uint32_t rgb);
    std::uint32_t lineColor() const { return lineColor_; }
    void setLineColor(std::uint32_t rgb);
    int size() const { return size_; }

    rt::TextField& field() const { return *field_; }

private:
    void applyFormat();

    std::shared_ptr<rt::TextField> field_;
    std::string font_;
    std::uint32_t fillColor_;
    std::uint32_t lineColor_;
    int size_;
};

}  // namespace tovira
