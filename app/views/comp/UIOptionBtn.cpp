/*
 * Shows one icon in the current theme, turns a tap into a delayed "clicked" event, and can fly to
 * a target position. The tap closes a gate, starts the spring effect and sets a timer on the
 * stage's loop; the timer opens the gate and raises the event. The flight is separate, driven by
 * frame events from the first arrival on a stage until the target is reached.
 */
#include "app/views/comp/UIOptionBtn.h"

#include "app/ambrook/effect/ScaleSpring.h"
#include "app/views/comp/Theme.h"

#include "runtime/core/Loop.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tovira {

namespace {

int checkedType(int type)
{
    if (type < UIOptionBtn::OPTION || type > UIOptionBtn::SKIP)
        throw std::invalid_argument("UIOptionBtn: type " + std::to_string(type) + " is not an icon (1 to 19)");
    return type;
}

}  // namespace

UIOptionBtn::UIOptionBtn(int type, std::optional<rt::Point> target)
    : art_(Theme::symbol("BtnPersonal")), type_(checkedType(type)), target_(target)
{
    setName("UIOptionBtn");
    setMouseChildren(false);
    art_->setName("BtnPersonal");
    addChild(art_);
    changeUI();
    tap_ = on("click", [this](rt::Event&) { onTap(); });
    if (target_) {
        added_ = on("addedToStage", [this](rt::Event&) {
            // Dropping this connection first means that a later return to the stage does not start
            // another flight.
            added_.disconnect();
            flight_ = on("enterFrame", [this](rt::Event&) { flyStep(); });
        });
    }
}

UIOptionBtn::~UIOptionBtn() = default;

void UIOptionBtn::setType(int type)
{
    // The check throws before the assignment, so a bad type leaves the old icon in place.
    type_ = checkedType(type);
    changeUI();
}

void UIOptionBtn::changeUI()
{
    art_->gotoAndStop(Theme::frame());
    // The icon instance is the art's own and survives the frame change; its
    // frame is set again all the same so a fresh instance shows the type too.
    if (auto* icon = art_->child<rt::MovieClip>("icon"))
        icon->gotoAndStop(type_);
}

void UIOptionBtn::onTap()
{
    if (!accepting_)
        return;
    // The timer needs the stage's loop; returning before the gate closes keeps an unstaged button
    // from refusing taps for good.
    rt::Stage* s = stage();
    if (!s)
        return;
    accepting_ = false;
    ScaleSpring::scaleSpring(*this);
    // The button must be owned by a shared pointer for this to work. The timer does not look at
    // the stage again, so a button taken off but still owned raises its event.
    std::weak_ptr<UIOptionBtn> weak = std::static_pointer_cast<UIOptionBtn>(shared_from_this());
    s->loop().setTimeout(kClickDelayMs, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Opened before the event goes out, so listeners find the button accepting taps again.
        self->accepting_ = true;
        rt::Event clicked("clicked");
        self->dispatchEvent(clicked);
    });
}

void UIOptionBtn::flyStep()
{
    const double dx = target_->x - x();
    const double dy = target_->y - y();
    const double length = std::hypot(dx, dy);
    // Snapping inside one step prevents overshoot: from 120 units away the button goes to 70, then
    // 20, and lands on the third frame.
    if (length < kFlyStep) {
        setX(target_->x);
        setY(target_->y);
        flight_.disconnect();
        return;
    }
    const double angle = std::atan2(dy, dx);
    setX(x() + kFlyStep * std::cos(angle));
    setY(y() + kFlyStep * std::sin(angle));
}

}  // namespace tovira
