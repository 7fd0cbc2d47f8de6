/*
 * Turns pointer moves into a scroll speed for a row of cells and lets the row glide after the
 * release. A press starts listening for moves and for the end of the gesture; each move runs one
 * scroll step directly, and after the release the same step runs once per displayed frame until
 * the speed is small. The moving flag outlives the release, so the click that ends a drag can
 * still be refused.
 */
#include "app/views/comp/UIKineticContainer.h"

#include "app/ambrook/display/GameView.h"

#include "runtime/display/PointerEvent.h"

#include <algorithm>
#include <cmath>

namespace tovira {

UIKineticContainer::UIKineticContainer(bool& kindIsMoving, Clip clip) : isMoving_(kindIsMoving), clip_(clip)
{
    added_ = on("addedToStage", [this](rt::Event&) { create(); });
}

UIKineticContainer::~UIKineticContainer() = default;

void UIKineticContainer::create()
{
    if (built_)
        return;
    built_ = true;
    added_.disconnect();
    itemContainer_ = std::make_shared<rt::Sprite>();
    itemContainer_->setName("itemContainer");
    addChild(itemContainer_);
    down_ = on("mouseDown", [this](rt::Event& e) { downHandler(e); });

    createItems(*itemContainer_);
    // Presses between and around the cells land on the row.
    const double w = itemContainer_->width();
    const double h = itemContainer_->height();
    itemContainer_->graphics().beginFill(0xFFFFFF, 0);
    itemContainer_->graphics().drawRect(0, 0, w, h);
    itemContainer_->graphics().endFill();
    itemContainer_->setX(kMargin);
    if (clip_ == Clip::Yes)
        setScrollRect(rt::Rect{0, 0, double(GameView::game_width), double(GameView::game_height)});
}

rt::Connection UIKineticContainer::onCellTap(rt::DisplayObjectContainer& cell, std::function<void()> onTap)
{
    // With the children out of the way the cell itself is the target, which the comparison in the
    // handler relies on. The handler keeps the strip by plain pointer, so the connection must not
    // outlive the strip.
    cell.setMouseChildren(false);
    rt::DisplayObjectContainer* self = &cell;
    return cell.on("click", [this, self, onTap = std::move(onTap)](rt::Event& e) {
        if (e.target() != self || isMoving_)
            return;
        onTap();
    });
}

void UIKineticContainer::downHandler(rt::Event& e)
{
    // Cleared before the early returns, so a row too short to drag still accepts taps after
    // another strip of its kind was dragged.
    isMoving_ = false;
    if (pressesIgnored())
        return;
    if (itemContainer_->width() < GameView::game_width)
        return;
    const auto& p = static_cast<rt::PointerEvent&>(e);
    speed_ = 0;
    releaseSpeed_ = 0;
    offset_ = OFFSET_MAX_VALUE;
    startX_ = p.stageX();
    pressX_ = p.stageX();
    // A press catches a gliding row where it stands.
    frame_.disconnect();
    gliding_ = false;
    move_ = on("mouseMove", [this](rt::Event& ev) { moveHandler(ev); });
    up_ = on("mouseUp", [this](rt::Event&) { upHandler(); });
    rollOut_ = on("rollOut", [this](rt::Event&) { upHandler(); });
}

void UIKineticContainer::moveHandler(rt::Event& e)
{
    const double x = static_cast<rt::PointerEvent&>(e).stageX();
    const double d = x - startX_;
    if (GameView::isAndroid) {
        if (std::abs(d) > kDragThreshold || std::abs(x - pressX_) > kDragThreshold)
            isMoving_ = true;
    } else {
        isMoving_ = true;
    }
    // A move in the same direction as the current speed uses the decaying gain; a first move or a
    // reversal starts again at 1.8. Two moves of 10 units after a press scroll the row by 18 and
    // then by 16.92, because the gain has dropped to 1.692. The floor of 1 keeps the row from
    // lagging behind the finger.
    if (speed_ * d > 0) {
        speed_ = d * offset_;
    } else {
        offset_ = OFFSET_MAX_VALUE;
        speed_ = d * OFFSET_MAX_VALUE;
    }
    offset_ = std::max(kOffsetFloor, offset_ * offset_friction);
    enterFrameHandler();
    startX_ = x;
    // The step has already applied friction to the speed. After a first move of 10 units it is
    // 16.92, so the release speed is (16.92 + 10) / 2 = 13.46.
    releaseSpeed_ = (speed_ + d) / 2;
}

void UIKineticContainer::upHandler()
{
    speed_ = releaseSpeed_;
    stopListening();
    gliding_ = true;
    frame_ = on("enterFrame", [this](rt::Event&) { enterFrameHandler(); });
}

void UIKineticContainer::stopListening()
{
    move_.disconnect();
    up_.disconnect();
    rollOut_.disconnect();
}

void UIKineticContainer::enterFrameHandler()
{
    // Clamp before the move: a row pushed past an edge shows beyond it for one
    // step and is pulled back at the start of the next.
    rt::Sprite& row = *itemContainer_;
    // With a design width of 640 and a row of 1000, the lowest x is -365, which puts the row's
    // right end at 635. Rows narrower than the design width never get here by a press, so this
    // bound stays below the left margin.
    const double low = GameView::game_width - row.width() - kMargin;
    if (row.x() >= kMargin)
        row.setX(kMargin);
    else if (row.x() <= low)
        row.setX(low);
    row.setX(row.x() + speed_);
    speed_ *= friction;
    // The gliding test keeps a slow drag from ending anything. A glide released at speed 10 falls
    // below 1 on its 38th frame.
    if (std::abs(speed_) < kStopSpeed && gliding_) {
        frame_.disconnect();
        gliding_ = false;
    }
}

}  // namespace tovira
