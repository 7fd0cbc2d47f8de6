/*
 * Builds the tips pager in its constructor: the pages stand side by side on one canvas, a Gallery
 * moves that canvas, and a clipping window around it hides the neighbouring pages.
 */
#include "app/views/account/UIHelp.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/ui/Gallery.h"
#include "app/views/comp/Theme.h"
#include "app/views/comp/UIOptionBtn.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIHelp::UIHelp()
{
    setName("UIHelp");
    const double w = GameView::game_width;
    const double h = GameView::game_height;
    addChild(std::make_shared<UIMenuBack>("小秘籍"));

    // Frames count from 1, so the first picture is first + 1: the sex "w" gives 0 and frames 1 to
    // 4, any other or unset sex gives 4 and frames 5 to 8.
    const int first = (App::sex.value_or("") == "w" ? 0 : 1) * kPages;
    auto canvas = std::make_shared<rt::Sprite>();
    canvas->setName("pages");
    for (int i = 0; i < kPages; ++i) {
        auto page = std::make_shared<rt::Sprite>();
        page->setName("page" + std::to_string(i));
        // Transparent, yet it takes the drag wherever it starts.
        page->graphics().beginFill(0xFFFFFF, 0);
        page->graphics().drawRect(0, 0, w, h);
        page->setX(i * w);
        auto tip = Theme::symbol("HelpMc");
        tip->setName("HelpMc");
        tip->gotoAndStop(first + i + 1);
        tip->setX(w / 2);
        tip->setY(h / 2);
        page->addChild(tip);
        canvas->addChild(page);
    }
    auto window = std::make_shared<rt::Sprite>();
    window->setName("window");
    // The clip sits on a parent of the gallery, so it stays still while the pages move.
    window->setScrollRect(rt::Rect{0, 0, w, h});
    gallery_ = std::make_shared<Gallery>(canvas, static_cast<int>(w), static_cast<int>(h), kMoveSpeed, h - 50, 0);
    window->addChild(gallery_);
    addChild(window);
    // Added after the window, so the button stays above the pages and their drag areas.
    addChild(back_.button);
}

UIHelp::~UIHelp() = default;

}  // namespace tovira
