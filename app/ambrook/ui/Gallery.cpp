/*
 * Turns a press on the canvas into a bounded horizontal drag, then picks a page on release and
 * glides to it. Control passes from onPress() to onRelease() and snapTo(), then to stepSnap() on
 * each enterFrame until the target is reached. The canvas position encodes the page: page n rests
 * at x = -n times the frame width.
 */
#include "app/ambrook/ui/Gallery.h"

#include "runtime/display/Shape.h"
#include "runtime/display/Stage.h"

#include <cmath>

namespace tovira {

Gallery::Gallery(std::shared_ptr<rt::Sprite> canvas, int frameWidth, int frameHeight, double moveSpeed,
                 double dotsY, int startIndex)
    : canvas_(std::move(canvas)),
      dots_(std::make_shared<rt::Shape>()),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      moveSpeed_(moveSpeed),
      dotsY_(dotsY),
      currentIndex_(startIndex)
{
    addChild(canvas_);
    press_ = canvas_->on("mouseDown", [this](rt::Event&) { onPress(); });
    // Measured once, so the pages must be in the canvas beforehand. A part page counts: 1000 units
    // in frames of 400 give 3.
    pageCount_ = frameWidth_ > 0 ? static_cast<int>(std::ceil(canvas_->width() / frameWidth_)) : 0;
    addChild(dots_);
    drawDots(startIndex);
    canvas_->setX(-static_cast<double>(startIndex) * frameWidth_);
    rest_ = {canvas_->x(), canvas_->y()};
}

Gallery::~Gallery()
{
    // The canvas is shared with the caller and may outlive the pager, so a running drag is ended
    // here.
    if (dragging_)
        canvas_->stopDrag();
}

void Gallery::onPress()
{
    if (snapping_ || dragging_)
        return;
    rt::Stage* s = stage();
    if (!s)
        return;
    const double canvasWidth = canvas_->width();
    // x from (frame width - canvas width) to 0, y held on the row.
    canvas_->startDrag(rt::LockCenter::No, rt::Rect{frameWidth_ - canvasWidth, 0, canvasWidth - frameWidth_, 0});
    dragging_ = true;
    startX_ = canvas_->x();
    // A release anywhere counts, also off the pager.
    release_ = s->on("mouseUp", [this](rt::Event&) { onRelease(); });
}

void Gallery::onRelease()
{
    release_.disconnect();
    canvas_->stopDrag();
    dragging_ = false;
    releaseX_ = canvas_->x();
    const double moved = releaseX_ - startX_;
    if (moved > kTurnDistance) {
        // With frames of 400, a drag from -400 to -250 moves 150; ceil(-0.625) is 0, so page 0.
        const double k = std::ceil(releaseX_ / frameWidth_);
        currentIndex_ = static_cast<int>(std::abs(k));
        snapTo({k * frameWidth_, 0});
    } else if (moved < -kTurnDistance) {
        // From 0 to -150, floor(-0.375) is -1: page 1, at x = -400.
        const double k = std::floor(releaseX_ / frameWidth_);
        currentIndex_ = static_cast<int>(std::abs(k));
        snapTo({k * frameWidth_, 0});
    } else {
        snapTo(rest_);
    }
    drawDots(currentIndex_);
}

void Gallery::snapTo(rt::Point target)
{
    target_ = target;
    snapping_ = true;
    frame_ = on("enterFrame", [this](rt::Event&) { stepSnap(); });
}

void Gallery::stepSnap()
{
    const double dx = target_.x - canvas_->x();
    const double dy = target_.y - canvas_->y();
    const double length = std::hypot(dx, dy);
    // Less than one step remains, so the canvas lands exactly on the target instead of swinging
    // past it.
    if (length < moveSpeed_) {
        canvas_->setX(target_.x);
        canvas_->setY(target_.y);
        snapping_ = false;
        rest_ = target_;
        frame_.disconnect();
        return;
    }
    const double angle = std::atan2(dy, dx);
    canvas_->setX(canvas_->x() + moveSpeed_ * std::cos(angle));
    canvas_->setY(canvas_->y() + moveSpeed_ * std::sin(angle));
}

void Gallery::drawDots(int index)
{
    rt::Graphics& g = dots_->graphics();
    g.clear();
    for (int i = 0; i < pageCount_; ++i) {
        g.beginFill(0xFFFFFF, i == index ? 1.0 : 0.6);
        g.drawCircle(i * 40, 8, 8);
        g.endFill();
    }
    // Measured after drawing, since the width comes from the circles just drawn.
    const double rowWidth = dots_->width();
    dots_->setX((frameWidth_ - rowWidth) / 2 + 10);
    dots_->setY(dotsY_);
}

}  // namespace tovira
