/*
 * Shows a question box with OK and Cancel over a sheet that covers the game area. The constructor
 * only picks the art; the text, buttons and position are set when the box first reaches the stage.
 * Both buttons close the box, and only OK then raises "enterMe".
 */
#include "app/views/comp/MyAlertWindow.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <stdexcept>

namespace tovira {

MyAlertWindow::MyAlertWindow(std::string text, int type) : text_(std::move(text)), type_(type)
{
    if (type_ != OK_CANCEL)
        throw std::invalid_argument("MyAlertWindow: type " + std::to_string(type_) + " is not a box type (only 1)");
    setName("MyAlertWindow");
    art_ = Theme::symbol("AlertWindow");
    art_->setName("AlertWindow");
    art_->gotoAndStop(Theme::frame());
    addChild(art_);
    added_ = on("addedToStage", [this](rt::Event&) {
        // One-shot: running the layout again on a later adding would put in a second sheet.
        added_.disconnect();
        layout();
    });
}

MyAlertWindow::~MyAlertWindow() = default;

void MyAlertWindow::layout()
{
    auto* okBtn = art_->child<rt::DisplayObject>("okBtn");
    auto* cancelBtn = art_->child<rt::DisplayObject>("cancelBtn");
    auto* enterBtn = art_->child<rt::DisplayObject>("enterBtn");
    if (!okBtn || !cancelBtn || !enterBtn)
        throw std::logic_error("MyAlertWindow: the AlertWindow art lacks okBtn, cancelBtn or enterBtn");
    okBtn->setVisible(true);
    cancelBtn->setVisible(true);
    enterBtn->setVisible(false);
    ok_ = okBtn->on("click", [this](rt::Event&) {
        auto keep = shared_from_this();
        // Closes before the event, so a listener finds the box already gone and can open another;
        // `keep` holds the box through both steps.
        close();
        rt::Event entered("enterMe");
        dispatchEvent(entered);
    });
    cancel_ = cancelBtn->on("click", [this](rt::Event&) {
        auto keep = shared_from_this();
        close();
    });

    // Sizes of the box's own artwork, before the sheet adds to them.
    const double boxW = art_->width();
    const double boxH = art_->height();
    if (auto* txt = art_->child<rt::TextField>("txt")) {
        // The box keeps the art's text width: long questions wrap and grow downwards.
        txt->setWordWrap(true);
        txt->setAutoSize(rt::AutoSize::Left);
        txt->setText(text_);
        txt->setX((boxW - txt->width()) / 2);
        // Read after the text is set, since wrapping decides the height: text 100 high in a box of
        // 400 gets 150 - 50 = 100, a little above the middle.
        txt->setY((boxH - txt->height()) / 2 - 50);
    }

    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    setX((gw - boxW) / 2);
    setY((gh - boxH) / 2);

    auto sheet = std::make_shared<rt::Sprite>();
    sheet->setName("sheet");
    sheet->graphics().beginFill(0x000000, kSheetAlpha);
    // Undoes the box's own offset, so the position must be set first: a box at (70, 200) starts
    // the sheet at (-70, -200), the game area's corner.
    sheet->graphics().drawRect(-x(), -y(), gw, gh);
    sheet->graphics().endFill();
    // Index 0 puts the sheet beneath the art, which stays undimmed.
    addChildAt(sheet, 0);
}

void MyAlertWindow::close()
{
    if (auto* p = parent())
        p->removeChild(this);
}

}  // namespace tovira
