/*
 * Turns a press and release over invisible rectangles into a named tap event. The press stores its
 * point and the stage's press count; the release uses that record up, checks that it belongs to
 * the same gesture and moved little enough, and then matches the name of the sprite under it
 * against the zone table, which also drove the layout.
 */
#include "app/views/comp/UITouchArea.h"

#include "app/ambrook/display/GameView.h"

#include "runtime/display/PointerEvent.h"
#include "runtime/display/Stage.h"

#include <cmath>
#include <string>

namespace tovira {

namespace {

struct Zone {
    const char* name;
    double heightDivisor;
    const char* event;
};

// Top to bottom; each later zone lies above the one before, so the shared
// edge of two zones hits the lower one.
constexpr Zone kZones[] = {
    {"headSp", 2.8, "head"},
    {"bodySp", 5, "body"},
    {"legSp", 6, "leg"},
    {"footSp", 7, "foot"},
};

// The fill has alpha 0 but is still drawn, because the shape is what gives the sprite an area to
// hit.
std::shared_ptr<rt::Sprite> invisibleRect(const char* name, double x, double y, double w, double h)
{
    auto s = std::make_shared<rt::Sprite>();
    s->setName(name);
    s->graphics().beginFill(0xFFFFFF, 0);
    s->graphics().drawRect(x, y, w, h);
    s->graphics().endFill();
    return s;
}

}  // namespace

UITouchArea::UITouchArea() : zones_(std::make_shared<rt::Sprite>())
{
    setName("UITouchArea");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    addChild(invisibleRect("bgSp", 0, 0, gw, gh));

    zones_->setName("zones");
    double top = 0;
    for (const Zone& z : kZones) {
        // For a game height of 840 the zones are 300, 168, 140 and 120 high, so they start at 0,
        // 300, 468 and 608 and end at 728.
        const double h = gh / z.heightDivisor;
        zones_->addChild(invisibleRect(z.name, 0, top, gw / 2.5, h));
        top += h;
    }
    addChild(zones_);
    zones_->setX((gw - zones_->width()) / 2);

    press_ = on("mouseDown", [this](rt::Event& e) { onPress(e); });
    release_ = on("mouseUp", [this](rt::Event& e) { onRelease(e); });
}

UITouchArea::~UITouchArea() = default;

// The group is scaled before it is centred, because its width includes the scale.
void UITouchArea::repostion(double y, double scale)
{
    zones_->setY(y);
    zones_->setScaleX(scale);
    zones_->setScaleY(scale);
    zones_->setX((GameView::game_width - zones_->width()) / 2);
}

void UITouchArea::onPress(rt::Event& e)
{
    const auto& p = static_cast<rt::PointerEvent&>(e);
    pressAt_ = p.localTo(*this);
    pressNumber_ = stage() ? stage()->pressCount() : 0;
}

void UITouchArea::onRelease(rt::Event& e)
{
    // The press is taken and cleared before any check, so a rejected release cannot leave it
    // behind for a later one.
    const std::optional<rt::Point> pressed = pressAt_;
    pressAt_.reset();
    if (!pressed || !stage() || stage()->pressCount() != pressNumber_ || !controlEnabeld_)
        return;
    const auto& p = static_cast<rt::PointerEvent&>(e);
    const rt::Point at = p.localTo(*this);
    if (std::hypot(at.x - pressed->x, at.y - pressed->y) > kTapSlop)
        return;
    // The background is a child of this area and not of `zones_`, so a release on it stops at the
    // parent test.
    const auto* target = dynamic_cast<const rt::DisplayObject*>(e.target());
    if (!target || target->parent() != zones_.get())
        return;
    for (const Zone& z : kZones) {
        if (target->name() == z.name) {
            rt::Event raised(z.event);
            dispatchEvent(raised);
            return;
        }
    }
}

}  // namespace tovira
