/*
 * Shows an input panel over an invisible backdrop and reports how the user leaves it. Being added
 * to the stage focuses the field, and gaining focus clears the hint if it is still there. OK and
 * Cancel only raise events; the panel stays up until its owner removes it.
 */
#include "app/views/caption/UITextEnterPanel.h"

#include "app/ambrook/display/GameView.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/views/caption/UITextEditor.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

#include <stdexcept>

namespace tovira {

UITextEnterPanel::UITextEnterPanel(const std::string& text)
    : backdrop_(Theme::backdrop("PersonalBack", "PersonalBack")), art_(Theme::symbol("TxtEnterPanel"))
{
    setName("UITextEnterPanel");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    backdrop_->setAlpha(0);
    backdrop_->setMouseChildren(false);
    addChild(backdrop_);

    const int frame = Theme::frame();
    art_->setName("TxtEnterPanel");
    art_->gotoAndStop(frame);
    // Centred, then shifted: art 400 wide in a 640 game area gets x 120 + 5 = 125.
    art_->setX((gw - art_->width()) / 2 + kOffsetX);
    art_->setY((gh - art_->height()) / 2 + kOffsetY);
    addChild(art_);

    auto* field = art_->child<rt::TextField>("txt");
    const std::string n = std::to_string(frame);
    // The buttons are named by frame, as in "okBtn2" for frame 2, so the art must already be on
    // that frame when they are looked up.
    auto* ok = art_->child<rt::MovieClip>("okBtn" + n);
    auto* cancel = art_->child<rt::MovieClip>("cancelBtn" + n);
    if (!field || !ok || !cancel)
        throw std::runtime_error("UITextEnterPanel: the art lacks its field or its buttons for frame " + n);
    field_ = std::static_pointer_cast<rt::TextField>(field->shared_from_this());
    field_->setType(rt::TextFieldType::Input);
    field_->setMaxChars(UITextEditor::kMaxChars);
    UITextEditor::showTextOrHint(*field_, text);
    // Equal ends make a caret rather than a selection, placed after the existing text so typing
    // continues it.
    field_->setSelection(field_->length(), field_->length());
    ok->setMouseChildren(false);
    cancel->setMouseChildren(false);

    // Connected before the stage listener below, so the first automatic focus is handled as well.
    listening_.emplace_back(field_->on("focusIn", [this](rt::Event&) { onFocus(); }));
    listening_.emplace_back(on("addedToStage", [this](rt::Event&) {
        if (rt::Stage* s = stage())
            s->setFocus(field_.get());
    }));
    listening_.emplace_back(ok->on("click", [this](rt::Event&) {
        // The owner may remove the panel while handling the event; this holds it until the
        // dispatch ends.
        auto keep = shared_from_this();
        ParamEvent e("txtOk", nlohmann::json{{"str", field_->text()}});
        dispatchEvent(e);
    }));
    listening_.emplace_back(cancel->on("click", [this](rt::Event&) {
        auto keep = shared_from_this();
        rt::Event e("txtCancel");
        dispatchEvent(e);
    }));
}

UITextEnterPanel::~UITextEnterPanel() = default;

bool UITextEnterPanel::showsHint() const
{
    // The colour is compared too, so the same words typed by the user in black are not mistaken
    // for the hint.
    return field_->text() == UITextEditor::kHint && field_->textColor() == UITextEditor::kHintColor;
}

void UITextEnterPanel::onFocus()
{
    // Only the hint goes: what the user typed survives a focus that went elsewhere and came back.
    if (!showsHint())
        return;
    field_->setText("");
    // Typed text must be black, which also stops `showsHint` from matching it later.
    field_->setTextColor(0x000000);
}

}  // namespace tovira
