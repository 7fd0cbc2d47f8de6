/*
 * Builds the splash once, in its constructor, by placing three library symbols relative to the
 * design size.
 */
#include "app/views/UIStartPage.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIStartPage::UIStartPage()
{
    setName("UIStartPage");
    setMouseEnabled(false);
    setMouseChildren(false);
    const double gw = GameView::game_width;
    const double gh = GameView::game_height;
    struct Place {
        const char* symbol;
        double x, y;
    };
    // Later entries lie over earlier ones, so the title and the banner are drawn on top of the
    // full picture.
    for (const Place& p : {Place{"StartPage", gw / 2, gh / 2}, Place{"StartTitle", gw / 2, 0},
                           Place{"StartUrl", gw / 2, gh - 50}}) {
        auto clip = Theme::symbol(p.symbol);
        clip->setName(p.symbol);
        clip->setX(p.x);
        clip->setY(p.y);
        addChild(clip);
    }
}

}  // namespace tovira
