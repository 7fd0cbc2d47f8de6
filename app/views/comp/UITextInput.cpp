/*
 * Builds a one-line form field and reports its edits. The constructor lays out background, label
 * and field, then listens to the field: a focus clears the untouched hint, and an edit is copied
 * into `content_` before the line raises its own "change". The `edited_` flag links the two
 * handlers, since once it is set a focus clears nothing.
 */
#include "app/views/comp/UITextInput.h"

#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

namespace {

constexpr double kLabelX = 10;
constexpr double kFieldHeight = 46;
constexpr double kFieldGap = 30;

}  // namespace

UITextInput::UITextInput(std::shared_ptr<rt::DisplayObject> label, std::string hint, bool password, int maxChars)
    : background_(Theme::symbol("TextInputBlank")),
      label_(std::move(label)),
      field_(std::make_shared<rt::TextField>()),
      hint_(std::move(hint)),
      content_(hint_),
      password_(password)
{
    setName("UITextInput");
    background_->setName("TextInputBlank");
    addChild(background_);
    const double bw = background_->width();
    const double bh = background_->height();
    // A null label is allowed and counts as width 0, which puts the field at x 10.
    const double lw = label_ ? label_->width() : 0;
    if (label_) {
        label_->setX(kLabelX);
        label_->setY((bh - label_->height()) / 2);
        addChild(label_);
    }

    rt::TextFormat format;
    format.font = "Arial";
    format.size = 30;
    format.color = Theme::textColor();
    field_->setName("txt");
    field_->setType(rt::TextFieldType::Input);
    field_->setDefaultTextFormat(format);
    field_->setSelectable(true);
    field_->setMaxChars(maxChars);
    field_->setText(hint_);
    // With a background 500 wide and a label of 80, the field runs from x 90 to 480 and leaves 20
    // free at the right.
    field_->setWidth(bw - lw - kFieldGap);
    field_->setHeight(kFieldHeight);
    field_->setX(kLabelX + lw);
    field_->setY((bh - kFieldHeight) / 2);
    addChild(field_);

    focus_ = field_->on("focusIn", [this](rt::Event&) { onFocus(); });
    change_ = field_->on("change", [this](rt::Event& e) { onEdit(e); });
}

UITextInput::~UITextInput() = default;

// `content_` is not touched here, so content() still returns the hint after a focus without an
// edit.
void UITextInput::onFocus()
{
    // Only the hint is cleared: typed text, a password's too, stays what the
    // line will hand on.
    if (!edited_)
        field_->setText("");
}

void UITextInput::onEdit(rt::Event& e)
{
    // The field's own event ends here; listeners hear the line's.
    e.stopPropagation();
    edited_ = true;
    content_ = field_->text();
    // Masking starts with the first edit, so the hint of a password line stays readable.
    if (password_)
        field_->setDisplayAsPassword(true);
    rt::Event changed("change");
    dispatchEvent(changed);
}

}  // namespace tovira
