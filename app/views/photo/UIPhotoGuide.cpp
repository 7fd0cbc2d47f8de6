/*
 * Shows one themed picture and places it by its measured size.
 */
#include "app/views/photo/UIPhotoGuide.h"

#include "app/ambrook/display/GameView.h"
#include "app/views/comp/Theme.h"

#include "runtime/display/MovieClip.h"

namespace tovira {

UIPhotoGuide::UIPhotoGuide() : art_(Theme::symbol("GuidePhoto"))
{
    setName("UIPhotoGuide");
    art_->setName("GuidePhoto");
    // The frame is chosen before the size is read, so the centring below uses the picture being
    // shown.
    art_->gotoAndStop(Theme::frame());
    addChild(art_);
    setMouseEnabled(false);
    setMouseChildren(false);
    setX((GameView::game_width - art_->width()) / 2);
    setY((GameView::game_height - art_->height()) / 2 - 50);
}

}  // namespace tovira
