/*
 * Dims the screen and shows a loading clip at its centre, with a percent text that can be
 * rewritten while it is up. The geometry is read once in the constructor, so a later change of the
 * design size or margins leaves the sheet as it was. The setter and the getter each look the text
 * child up again and tolerate art without one.
 */
#include "app/views/comp/PrograssLoading.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <string>

namespace tovira {

PrograssLoading::PrograssLoading() : clip_(Theme::symbol("LoadingMc"))
{
    setName("PrograssLoading");
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    // The origin is the design area's centre; the clip's registration point sits there.
    setX(gw / 2);
    setY(gh / 2);
    graphics().beginFill(0x000000, kSheetAlpha);
    // Coordinates count from the centre: with a width of 640 and a side margin of 20, the sheet
    // starts at -340 and is 680 wide, ending at 340.
    graphics().drawRect(-gw / 2 - App::OFFSETX, -gh / 2 - App::OFFSETY, gw + 2 * App::OFFSETX, gh + 2 * App::OFFSETY);
    graphics().endFill();
    clip_->setName("LoadingMc");
    clip_->setMouseEnabled(false);
    clip_->setMouseChildren(false);
    addChild(clip_);
}

PrograssLoading::~PrograssLoading() = default;

void PrograssLoading::setProgress(int value)
{
    if (auto* txt = clip_->child<rt::TextField>("txt"))
        txt->setText(std::to_string(value) + "%");
}

std::string PrograssLoading::text() const
{
    auto* txt = clip_->child<rt::TextField>("txt");
    return txt ? txt->text() : std::string();
}

}  // namespace tovira
