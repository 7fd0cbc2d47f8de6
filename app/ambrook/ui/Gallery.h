#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Sprite.h"

#include <memory>

namespace rt {
class Shape;
}

namespace tovira {

// A swipe pager around the caller's canvas, which holds the pages side by side,
// each one frame wide, the first at x = 0. A drag of the canvas by more than 100
// units turns to the page the canvas then shows most of in the drag's direction
// (a long drag may skip pages); anything less returns it to where it rested.
// The canvas then glides there at moveSpeed units a displayed frame; presses
// are ignored while it glides. A row of page dots sits at dotsY, outside the
// canvas so that it stays put.
// The owner adds the pager to its screen and clips it if it must.
class Gallery : public rt::Sprite {
public:
    static constexpr double kTurnDistance = 100;

    Gallery(std::shared_ptr<rt::Sprite> canvas, int frameWidth, int frameHeight, double moveSpeed, double dotsY,
            int startIndex = 0);
    ~Gallery() override;

    int pageCount() const { return pageCount_; }
    int currentIndex() const { return currentIndex_; }
    bool snapping() const { return snapping_; }
    rt::Sprite& canvas() const { return *canvas_; }
    const rt::Shape& dots() const { return *dots_; }

private:
    void onPress();
    void onRelease();
    void snapTo(rt::Point target);
    void stepSnap();
    void drawDots(int index);

    std::shared_ptr<rt::Sprite> canvas_;
    std::shared_ptr<rt::Shape> dots_;
    int frameWidth_;
    int frameHeight_;
    double moveSpeed_;
    double dotsY_;
    int pageCount_ = 0;
    int currentIndex_ = 0;
    rt::Point rest_;
    rt::Point target_;
    double startX_ = 0;
    double releaseX_ = 0;
    bool dragging_ = false;
    bool snapping_ = false;
    rt::ScopedConnection press_;
    rt::ScopedConnection release_;
    rt::ScopedConnection frame_;
};

}  // namespace tovira
