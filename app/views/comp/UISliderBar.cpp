/*
 * Slides a panel with three knobs up from the bottom edge and turns knob positions into three
 * adjustment values. Showing and hiding set a state that step() advances on each frame; once the
 * panel is fully up, a stage tap outside the panel and its knobs hides it. A knob press starts a
 * drag followed on the stage, and each update stores the value before raising "adjustColor", so
 * listeners can read it from the shared array. One drag index says which knob is held, and a
 * negative index means none.
 */
#include "app/views/comp/UISliderBar.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"

#include <stdexcept>
#include <string>

namespace tovira {

namespace {

// Each start position maps to the value 0: the first slider counts from its left end, the other
// two from the middle.
constexpr double kStartX[3] = {0, UISliderBar::kTrackLength / 2, UISliderBar::kTrackLength / 2};

// The ranges over the track are 0 to 100, -50 to 50 and -10 to 10. A knob at three quarters of the
// track gives 75, 25 or 5.
double valueAt(int slider, double x)
{
    const double half = UISliderBar::kTrackLength / 2;
    switch (slider) {
    case 0:
        return 100 * x / UISliderBar::kTrackLength;
    case 1:
        return 50 * (x - half) / half;
    default:
        return 10 * (x - half) / half;
    }
}

}  // namespace

UISliderBar::UISliderBar() : panel_(Theme::symbol("SliderBar"))
{
    setName("UISliderBar");
    panel_->setName("SliderBar");
    panel_->gotoAndStop(Theme::frame());
    panel_->setX(GameView::game_width / 2.0);
    panel_->setY(GameView::game_height);
    addChild(panel_);
    // Measured once here; the slide uses this height to find the panel's resting position.
    panelHeight_ = panel_->height();
    for (int i = 0; i < 3; ++i) {
        const std::string name = "slider" + std::to_string(i + 1);
        auto* slider = panel_->child<rt::MovieClip>(name);
        auto* knob = slider ? slider->child<rt::MovieClip>("btn") : nullptr;
        if (!knob)
            throw std::runtime_error("UISliderBar: the art has no knob \"" + name + "/btn\"");
        knobs_[static_cast<size_t>(i)] = std::static_pointer_cast<rt::MovieClip>(knob->shared_from_this());
        knob->setMouseChildren(false);
        knobPress_[static_cast<size_t>(i)] = knob->on("mouseDown", [this, i](rt::Event&) { startKnobDrag(i); });
    }
    // The event this raises comes before an owner can attach a listener, so the owner has to read
    // the initial zeros itself.
    reset();
}

UISliderBar::~UISliderBar() = default;

void UISliderBar::show()
{
    state_ = State::SlidingIn;
    frame_ = on("enterFrame", [this](rt::Event&) { step(); });
}

void UISliderBar::hide()
{
    // Taps are ignored from here on, so a second one cannot start the slide again.
    stageTap_.disconnect();
    state_ = State::SlidingOut;
    frame_ = on("enterFrame", [this](rt::Event&) { step(); });
}

void UISliderBar::putAway()
{
    // Ends any slide or drag at once and jumps to the hidden position without animation.
    frame_.disconnect();
    stageTap_.disconnect();
    endKnobDrag();
    state_ = State::Hidden;
    panel_->setY(GameView::game_height);
}

void UISliderBar::step()
{
    const double gh = GameView::game_height;
    if (state_ == State::SlidingIn) {
        // For a design height of 960 and a panel height of 200 the panel rests at 760. The last
        // step is cut short so that it lands there exactly.
        const double top = gh - panelHeight_;
        const double y = panel_->y() - kSlideStep;
        if (y > top) {
            panel_->setY(y);
            return;
        }
        panel_->setY(top);
        frame_.disconnect();
        state_ = State::Shown;
        // Connected only once the slide is over, so taps made while the panel is rising do not
        // hide it.
        if (rt::Stage* s = stage())
            stageTap_ = s->on("click", [this](rt::Event& e) { onStageTap(e); });
    } else if (state_ == State::SlidingOut) {
        const double y = panel_->y() + kSlideStep;
        if (y < gh) {
            panel_->setY(y);
            return;
        }
        panel_->setY(gh);
        frame_.disconnect();
        state_ = State::Hidden;
    }
}

void UISliderBar::onStageTap(rt::Event& e)
{
    // Knobs have their children's input switched off, so a touch on any part of one arrives with
    // the knob as target.
    const auto* target = e.target();
    if (target == panel_.get())
        return;
    for (const auto& knob : knobs_)
        if (target == knob.get())
            return;
    hide();
}

void UISliderBar::reset()
{
    // The drag goes first, so that the pointer no longer holds a knob being moved back to its
    // start.
    endKnobDrag();
    for (size_t i = 0; i < 3; ++i)
        knobs_[i]->setX(kStartX[i]);
    scaleValues = {0, 0, 0};
    adjustColor();
}

void UISliderBar::startKnobDrag(int slider)
{
    rt::Stage* s = stage();
    if (!s)
        return;
    dragged_ = slider;
    // The zero-height bounds keep the knob on its line, with x from 0 to the track length, the
    // range valueAt() expects.
    knobs_[static_cast<size_t>(slider)]->startDrag(rt::LockCenter::No, rt::Rect{0, 0, kTrackLength, 0});
    // Follow every move and end on any release, wherever the pointer is: a
    // knob held at a bound still shows its value, and nothing stays dragged.
    dragMove_ = s->on("mouseMove", [this](rt::Event&) { updateValue(Raise::Always); });
    dragRelease_ = s->on("mouseUp", [this](rt::Event&) {
        // The value is read before the drag index is cleared. If the last move already stored it,
        // or the knob never moved, no event is raised.
        updateValue(Raise::WhenChanged);
        endKnobDrag();
    });
}

void UISliderBar::endKnobDrag()
{
    // With no knob held this does nothing, so reset() and putAway() can call it in any state.
    if (dragged_ < 0)
        return;
    knobs_[static_cast<size_t>(dragged_)]->stopDrag();
    dragged_ = -1;
    dragMove_.disconnect();
    dragRelease_.disconnect();
}

void UISliderBar::updateValue(Raise raise)
{
    if (dragged_ < 0)
        return;
    const double value = valueAt(dragged_, knobs_[static_cast<size_t>(dragged_)]->x());
    double& slot = scaleValues[static_cast<size_t>(dragged_)];
    // Exact comparison is enough, because an unmoved knob gives the same result from the same
    // formula.
    if (raise == Raise::WhenChanged && value == slot)
        return;
    slot = value;
    adjustColor();
}

void UISliderBar::adjustColor()
{
    // The event bubbles, so an ancestor of the bar can listen for it too.
    rt::Event e("adjustColor", rt::Bubbles::Yes);
    dispatchEvent(e);
}

}  // namespace tovira
