/*
 * Shows the feedback form and sends its text to the server. A tap on the button runs submit(),
 * which hands a "bug" request to calls_; answered() then shows the server's message and decides
 * whether the field is emptied. The drawn box gives the measurements from which the field and the
 * button are placed.
 */
#include "app/views/account/UIFeedBack.h"

#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Toast.h"
#include "app/net/PHPComm.h"
#include "app/views/account/UILoginButton.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

namespace tovira {

namespace {

constexpr double kBoxY = 160;
constexpr double kButtonGap = 10;

}  // namespace

UIFeedBack::UIFeedBack() : field_(std::make_shared<rt::TextField>())
{
    setName("UIFeedBack");
    const double w = GameView::game_width;
    addChild(std::make_shared<UIMenuBack>("意见反馈"));

    auto box = Theme::symbol("FeedbackText");
    box->setName("FeedbackText");
    const rt::Rect bounds = box->localBounds();
    // Taking off the bounds' own offset puts the visible top left corner of the art at ((w -
    // width) / 2, kBoxY), whatever its origin. The field below uses the same corner and size, so
    // the two stay aligned.
    box->setX((w - bounds.width) / 2 - bounds.x);
    box->setY(kBoxY - bounds.y);
    addChild(box);

    rt::TextFormat format;
    format.font = "Arial";
    format.size = 40;
    format.color = Theme::textColor();
    field_->setName("txt");
    field_->setType(rt::TextFieldType::Input);
    field_->setDefaultTextFormat(format);
    field_->setSelectable(true);
    field_->setWordWrap(true);
    // Enter starts a new line: feedback is prose.
    field_->setMultiline(true);
    field_->setX((w - bounds.width) / 2);
    field_->setY(kBoxY);
    field_->setWidth(bounds.width);
    field_->setHeight(bounds.height);
    addChild(field_);

    sendBtn_ = std::make_shared<UILoginButton>("提交反馈");
    sendBtn_->setName("sendBtn");
    sendBtn_->setX((w - sendBtn_->width()) / 2);
    sendBtn_->setY(kBoxY + bounds.height + kButtonGap);
    connections_.emplace_back(sendBtn_->on("click", [this](rt::Event&) { submit(); }));
    addChild(sendBtn_);
    addChild(back_.button);
}

UIFeedBack::~UIFeedBack() = default;

// Reads the uid and the text at the moment of the tap; nothing is checked or trimmed before
// sending.
void UIFeedBack::submit()
{
    auto comm = std::make_shared<PHPComm>("bug");
    comm->setVar("uid", DataBaseOperator::uidText());
    comm->setVar("content", field_->text());
    calls_.send(std::move(comm), [this](PHPComm& answer) { answered(answer); });
}

void UIFeedBack::answered(PHPComm& comm)
{
    // An answer without info gives an empty message instead of reading an unset optional.
    const std::string info = comm.info.value_or("");
    // Only "y" counts as accepted; every other status takes the refusal path, which leaves the
    // text in place for another try.
    if (comm.status != "y") {
        Toast::show(info, 1000);
        return;
    }
    Toast::show(info, 2000);
    field_->setText("");
}

}  // namespace tovira
