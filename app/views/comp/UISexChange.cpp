#include "app/views/comp/UISexChange.h"

#include "app/App.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

#include <cmath>

namespace tovira {

namespace {

void place(rt::DisplayObject& o, rt::Point p)
{
    o.setX(p.x);
    o.setY(p.y);
}

// One glide step towards the spot; true once the button is on it.
bool glideTowards(rt::DisplayObject& o, rt::Point spot)
{
    const double dx = spot.x - o.x();
    const double dy = spot.y - o.y();
    const double length = std::hypot(dx, dy);
    if (length < UISexChange::kGlideStep) {
        place(o, spot);
        return true;
    }
    const double angle = std::atan2(dy, dx);
    o.setX(o.x() + UISexChange::kGlideStep * std::cos(angle));
    o.setY(o.y() + UISexChange::kGlideStep * std::sin(angle));
    return false;
}

}  // namespace

UISexChange::UISexChange() : male_(Theme::symbol("BtnMale")), female_(Theme::symbol("BtnFemale"))
{
    setName("UISexChange");
    // The toggle is the target wherever it is touched, so a press on one button
    // and a release on the other is still a tap.
    setMouseChildren(false);
    male_->setName("BtnMale");
    female_->setName("BtnFemale");
    male_->gotoAndStop(1);
    female_->gotoAndStop(1);
    addChild(male_);
    addChild(female_);
    setBtn();
    click_ = on("click", [this](rt::Event&) { onTap(); });
}

UISexChange::~UISexChange() = default;

void UISexChange::setBtn()
{
    if (!App::sex || (*App::sex != "w" && *App::sex != "m"))
        return;
    const bool female = *App::sex == "w";
    const std::shared_ptr<rt::MovieClip>& front = female ? female_ : male_;
    const std::shared_ptr<rt::MovieClip>& back = female ? male_ : female_;
    place(*back, kBackSpot);
    back->gotoAndStop(1);
    place(*front, kFrontSpot);
    front->gotoAndStop(2);
    addChild(front);
}

void UISexChange::onTap()
{
    if (swapping_ || !App::motionSynchroEnabled || !App::sex || (*App::sex != "w" && *App::sex != "m"))
        return;
    const bool toMale = *App::sex == "w";
    maleTarget_ = toMale ? kFrontSpot : kBackSpot;
    femaleTarget_ = toMale ? kBackSpot : kFrontSpot;
    addChild(toMale ? male_ : female_);
    swapping_ = true;
    frame_ = on("enterFrame", [this](rt::Event&) { stepGlide(); });
}

void UISexChange::stepGlide()
{
    // Both buttons move on every frame; the event waits until both are home.
    const bool maleHome = glideTowards(*male_, maleTarget_);
    const bool femaleHome = glideTowards(*female_, femaleTarget_);
    if (!maleHome || !femaleHome)
        return;
    frame_.disconnect();
    rt::Event changed("sexChange");
    dispatchEvent(changed);
    setBtn();
    swapping_ = false;
}

}  // namespace tovira
