/*
 * Builds the two-position switches and runs their drag. A press on the knob starts a drag bounded
 * to the track and listens on the stage for the release, which ends the drag, rounds the knob's x
 * to a position, passes it through setToggle() and only then calls the owner's action. The makers
 * differ in where the clips come from, which captions they show and what the action does.
 */
#include "app/views/comp/UIToggleSwitch.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/data/PersonalData.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

#include <cmath>
#include <stdexcept>

namespace tovira {

namespace {

// Returns an owning pointer to the named clip. A missing one throws with the maker's name in the
// message, so broken art shows up when the switch is built.
std::shared_ptr<rt::MovieClip> childClip(const rt::DisplayObjectContainer& parent, const std::string& name,
                                         const char* call)
{
    auto* found = parent.child<rt::MovieClip>(name);
    if (!found)
        throw std::runtime_error(std::string(call) + ": the art has no clip \"" + name + "\"");
    return std::static_pointer_cast<rt::MovieClip>(found->shared_from_this());
}

// A switch that shows a symbol of its own, holding bar "toggleBar" and knob
// "toggleBtn", both on the theme's frame.
std::shared_ptr<UIToggleSwitch> makeFromSymbol(const char* symbol, UIToggleSwitch::Use use,
                                               UIToggleSwitch::ReleaseAction onRelease, const char* call)
{
    auto art = Theme::symbol(symbol);
    art->setName(symbol);
    auto bar = childClip(*art, "toggleBar", call);
    auto knob = childClip(*art, "toggleBtn", call);
    // The frames are set before the switch is constructed, because the constructor measures the
    // knob once and keeps that width.
    bar->gotoAndStop(Theme::frame());
    knob->gotoAndStop(Theme::frame());
    auto toggle = std::make_shared<UIToggleSwitch>(bar, knob, std::move(use), std::move(onRelease));
    toggle->addChild(art);
    return toggle;
}

}  // namespace

UIToggleSwitch::UIToggleSwitch(std::shared_ptr<rt::MovieClip> bar, std::shared_ptr<rt::MovieClip> knob, Use use,
                               ReleaseAction onRelease)
    : bar_(std::move(bar)), knob_(std::move(knob)), use_(std::move(use)), onRelease_(std::move(onRelease))
{
    // The knob's base x is read from the bar's x, which only works when both use the same parent's
    // coordinates.
    if (!bar_ || !knob_ || bar_->parent() != knob_->parent())
        throw std::invalid_argument("UIToggleSwitch: bar and knob must be clips of one parent");
    // setToggle() writes to this child directly, which is why it is required here.
    if (!knob_->child<rt::TextField>("txt"))
        throw std::invalid_argument("UIToggleSwitch: the knob has no text field \"txt\"");
    setName("UIToggleSwitch");
    // The distance between the two positions, the drag's length and the rounding on release all
    // use this width.
    knobWidth_ = knob_->width();
    // The knob, its caption included, is what a press takes.
    knob_->setMouseChildren(false);
    bar_->setMouseEnabled(false);
    bar_->setMouseChildren(false);
    press_ = knob_->on("mouseDown", [this](rt::Event&) { onPress(); });
}

UIToggleSwitch::~UIToggleSwitch() = default;

// Bar and knob stay children of the editor and no start position is set here. The caller must keep
// the returned switch, because the press connection lives in it.
std::shared_ptr<UIToggleSwitch> UIToggleSwitch::makeCaptionDirection(rt::MovieClip& editor, ReleaseAction onRelease)
{
    const std::string pair = Theme::frame() == 1 ? "1" : "2";
    const char* call = "UIToggleSwitch::makeCaptionDirection()";
    return std::make_shared<UIToggleSwitch>(childClip(editor, "toggleBar" + pair, call),
                                            childClip(editor, "toggleBtn" + pair, call),
                                            Use{{"横向", "竖向"}, Track::AtBar, std::nullopt}, std::move(onRelease));
}

std::shared_ptr<UIToggleSwitch> UIToggleSwitch::makeRegistrationSex(std::function<void(const std::string& sex)> onSex)
{
    rt::TextFormat caption;
    caption.font = "黑体";
    caption.size = 20;
    caption.color = 0xFFFFFF;
    auto toggle = makeFromSymbol(
        "UIToggle", Use{{"男", "女"}, Track::AtZero, caption},
        [onSex = std::move(onSex)](UIToggleSwitch&, int position) { onSex(position == 0 ? "m" : "w"); },
        "UIToggleSwitch::makeRegistrationSex()");
    toggle->setToggle(PersonalData::sex == "m" ? 0 : 1);
    return toggle;
}

std::shared_ptr<UIToggleSwitch> UIToggleSwitch::makeFaceMode()
{
    auto toggle = makeFromSymbol(
        "FaceModeToggle", Use{{"2D模式", "3D模式"}, Track::AtBar, std::nullopt},
        [](UIToggleSwitch& self, int position) {
            // Position 0 gives mode 2 and position 1 gives mode 1. The mode and the first record
            // are updated before the event, so its listeners read the new value.
            App::faceMode = 2 - position;
            auto& rows = DataBaseOperator::recordDatas;
            if (rows && !rows->empty())
                rows->front()["facemode"] = App::faceMode;
            rt::Event changed("faceModeChanged", rt::Bubbles::Yes);
            self.dispatchEvent(changed);
        },
        "UIToggleSwitch::makeFaceMode()");
    toggle->setToggle(App::faceMode == 2 ? 0 : 1);
    return toggle;
}

double UIToggleSwitch::baseX() const { return use_.track == Track::AtBar ? bar_->x() : 0; }

double UIToggleSwitch::trackY() const { return use_.track == Track::AtBar ? bar_->y() : 0; }

void UIToggleSwitch::setToggle(int position)
{
    if (position != 0 && position != 1)
        throw std::invalid_argument("UIToggleSwitch::setToggle(): position " + std::to_string(position) +
                                    " is neither 0 nor 1");
    toggleIndex_ = position;
    knob_->setX(baseX() + position * knobWidth_);
    auto* txt = knob_->child<rt::TextField>("txt");
    txt->setText(use_.captions[static_cast<size_t>(position)]);
    if (use_.captionFormat)
        txt->setTextFormat(*use_.captionFormat);
}

void UIToggleSwitch::onPress()
{
    // The drag's end is heard on the stage, so without one no drag is started.
    rt::Stage* stage = knob_->stage();
    if (!stage)
        return;
    // The zero height holds the knob on its row. With base 100 and a knob 80 wide, x can run from
    // 100 to 180.
    knob_->startDrag(rt::LockCenter::No, rt::Rect{baseX(), trackY(), knobWidth_, 0});
    // The release counts wherever the pointer is let go.
    release_ = stage->on("mouseUp", [this](rt::Event&) { onRelease(); });
}

// Picks the nearer position: with base 100 and width 80, x 139 gives 0.4875 + 0.5, floored to 0,
// while x 140 gives exactly 1.
void UIToggleSwitch::onRelease()
{
    // Disconnected first, so dragging() is already false when the action runs.
    release_.disconnect();
    knob_->stopDrag();
    // Halves round up: half a knob width from position 0 is position 1.
    const int position = std::floor((knob_->x() - baseX()) / knobWidth_ + 0.5) >= 1 ? 1 : 0;
    // Snapping comes before the action, which therefore sees toggleIndex() and the knob already at
    // `position`.
    setToggle(position);
    if (onRelease_)
        onRelease_(*this, position);
}

}  // namespace tovira
