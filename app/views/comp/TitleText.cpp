/*
 * Wraps one text field in a sprite that ignores the pointer, styled entirely in the constructor.
 */
#include "app/views/comp/TitleText.h"

#include "app/views/comp/Theme.h"

#include "runtime/display/TextField.h"

namespace tovira {

TitleText::TitleText(std::string text) : field_(std::make_shared<rt::TextField>())
{
    setName("TitleText");
    setMouseEnabled(false);
    setMouseChildren(false);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 30;
    // The colour is taken once; after a change of sex the owner has to recolour through field() or
    // make a new label.
    format.color = Theme::textColor();
    field_->setDefaultTextFormat(format);
    field_->setAutoSize(rt::AutoSize::Left);
    field_->setSelectable(false);
    field_->setMouseEnabled(false);
    field_->setText(std::move(text));
    field_->setName("txt");
    addChild(field_);
}

TitleText::~TitleText() = default;

}  // namespace tovira
