/*
 * Builds a captioned button whose art is chosen by sex at construction; it does not change if the
 * sex changes later.
 */
#include "app/views/account/UILoginButton.h"

#include "app/App.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

UILoginButton::UILoginButton(std::string caption) : caption_(std::make_shared<rt::TextField>())
{
    setName("UILoginButton");
    art_ = Theme::symbol(App::sex.value_or("") == "w" ? "BigButton2" : "BigButton");
    addChild(art_);
    rt::TextFormat format;
    format.font = "Arial";
    format.size = 30;
    format.color = 0xFFFFFF;
    caption_->setDefaultTextFormat(format);
    caption_->setAutoSize(rt::AutoSize::Left);
    caption_->setSelectable(false);
    // Keeps the caption from taking the pointer in place of the button beneath it.
    caption_->setMouseEnabled(false);
    caption_->setText(std::move(caption));
    caption_->setName("txt");
    // The field sizes itself to its text, so it can be centred only after the format and the text
    // are set.
    caption_->setX((art_->width() - caption_->width()) / 2);
    caption_->setY((art_->height() - caption_->height()) / 2);
    addChild(caption_);
}

UILoginButton::~UILoginButton() = default;

}  // namespace tovira
