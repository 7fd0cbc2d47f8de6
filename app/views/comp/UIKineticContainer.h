#pragma once

#include "runtime/core/Signal.h"
#include "runtime/display/Sprite.h"

#include <functional>
#include <memory>

namespace tovira {

// The horizontal strip that a finger drags sideways and that glides on after
// the release, slowing by `friction` each displayed frame and kept within
// `kMargin` of the design width's edges. Concrete strips derive from it, lay
// out their cells in createItems() and take taps through onCellTap(), which
// refuses a tap whose gesture dragged a strip of the same kind.
//
// Each strip class owns one moving flag shared by all its strips: it passes a
// reference to its own class-level bool to this constructor. The flag is
// cleared by every press on a strip of the kind and set by a move of that
// press of more than 10 units, or once the pointer is more than 10 units from
// where it went down, so a slow drag refuses the tap at its end too.
//
// The row is built once, when the strip first joins a stage. A row narrower
// than the design width is never dragged.
// Threads: the loop thread only.
class UIKineticContainer : public rt::Sprite {
public:
    static constexpr double kMargin = 5;
    static constexpr double OFFSET_MAX_VALUE = 1.8;
    static constexpr double offset_friction = 0.94;
    static constexpr double kOffsetFloor = 1;
    static constexpr double friction = 0.94;
    static constexpr double kStopSpeed = 1;
    static constexpr double kDragThreshold = 10;

    enum class Clip { No, Yes };

    ~UIKineticContainer() override;

    // The row of cells; its x within the strip is the scroll position. Null
    // until the strip has been built. The owner may set its x directly: no
    // clamping happens until the next glide step.
    rt::Sprite* itemContainer() const { return itemContainer_.get(); }
    bool built() const { return built_; }

    double speed() const { return speed_; }
    double releaseSpeed() const { return releaseSpeed_; }
    double offset() const { return offset_; }
    double startX() const { return startX_; }
    bool gliding() const { return gliding_; }
    // The kind's moving flag: taps on cells are refused while it is set.
    bool isMoving() const { return isMoving_; }

protected:
    UIKineticContainer(bool& kindIsMoving, Clip clip);

    // Puts the cells into the row (cell i at its x, y 0); called once, when the
    // strip first joins a stage.
    virtual void createItems(rt::Sprite& row) = 0;
    // Whether presses are ignored right now (the tab strip during the guide).
    virtual bool pressesIgnored() const { return false; }

    // Makes the cell the target of every touch on it and calls onTap for a
    // tap on it unless the kind's moving flag is set.
    rt::Connection onCellTap(rt::DisplayObjectContainer& cell, std::function<void()> onTap);

private:
    void create();
    void downHandler(rt::Event& e);
    void moveHandler(rt::Event& e);
    void upHandler();
    void enterFrameHandler();
    void stopListening();

    bool& isMoving_;
    Clip clip_;
    std::shared_ptr<rt::Sprite> itemContainer_;
    bool built_ = false;
    double speed_ = 0;
    double releaseSpeed_ = 0;
    double offset_ = 1;
    double startX_ = 0;
    double pressX_ = 0;
    bool gliding_ = false;
    rt::ScopedConnection added_;
    rt::ScopedConnection down_;
    rt::ScopedConnection move_;
    rt::ScopedConnection up_;
    rt::ScopedConnection rollOut_;
    rt::ScopedConnection frame_;
};

}  // namespace tovira
