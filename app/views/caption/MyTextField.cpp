/*
 * Draws a caption as one text field that is laid out again whenever its text or direction changes.
 * `setText` formats first and centres last, because the box size depends on both. Colour setters
 * only restyle and leave the position alone.
 */
#include "app/views/caption/MyTextField.h"

#include "app/views/caption/UITextEditor.h"

#include "runtime/display/GlowFilter.h"
#include "runtime/display/TextField.h"

namespace tovira {

MyTextField::MyTextField(std::string font, std::uint32_t fillColor, std::uint32_t lineColor, int size)
    : field_(std::make_shared<rt::TextField>()),
      font_(std::move(font)),
      fillColor_(fillColor & 0xFFFFFF),
      lineColor_(lineColor & 0xFFFFFF),
      size_(size)
{
    setName("MyTextField");
    field_->setName("txt");
    field_->setAutoSize(rt::AutoSize::Left);
    field_->setSelectable(false);
    field_->setMouseEnabled(false);
    addChild(field_);
    // The glow is set once here; the empty text after it applies the format and the first layout.
    setLineColor(lineColor_);
    setText("");
}

MyTextField::~MyTextField() = default;

const std::string& MyTextField::text() const { return field_->text(); }

void MyTextField::setText(const std::string& text)
{
    field_->setText(text);
    field_->setEmbedFonts(true);
    applyFormat();
    changeDirect();
}

// Nothing here watches `UITextEditor::direct`, so whoever changes it must call this on captions
// already shown.
void MyTextField::changeDirect()
{
    if (UITextEditor::direct == UITextEditor::VERTICAL) {
        field_->setWordWrap(true);
        field_->setWidth(size_);
    } else {
        field_->setWordWrap(false);
    }
    // Measured after wrapping is settled: a box 200 wide gets x -100, which puts its middle on the
    // origin.
    field_->setX(-field_->boxWidth() / 2);
    field_->setY(-field_->boxHeight() / 2);
}

void MyTextField::setFillColor(std::uint32_t rgb)
{
    fillColor_ = rgb & 0xFFFFFF;
    applyFormat();
}

void MyTextField::setLineColor(std::uint32_t rgb)
{
    lineColor_ = rgb & 0xFFFFFF;
    // Replaces the whole filter list, so repeated colour changes do not stack glows.
    field_->setFilters({rt::GlowFilter{lineColor_, 1, kGlowBlur, kGlowBlur, kGlowStrength, 1}});
}

void MyTextField::applyFormat()
{
    rt::TextFormat format;
    format.font = font_;
    format.size = size_;
    format.color = fillColor_;
    format.bold = true;
    // Kept as the default too, so that the empty field keeps the caption's line height.
    field_->setDefaultTextFormat(format);
    // Restyles the characters already in the field, which the default format does not touch.
    field_->setTextFormat(format);
}

}  // namespace tovira
