/*
 * Takes a photo with the device camera and scales it to the stage, with a quarter turn when the
 * screen is portrait.
 */
#include "app/photo/CameraUploadPhoto.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"

#include <algorithm>

namespace tovira {

rt::PhotoRequest CameraUploadPhoto::request(rt::PhotoSources& sources, rt::PhotoSources::Answer answer)
{
    return sources.capture(std::move(answer));
}

CameraUploadPhoto::Placement CameraUploadPhoto::placement(int pictureWidth, int pictureHeight, bool portraitScreen,
                                                          double side)
{
    // Picture 1600 x 1200, side 640, portrait: factor 640 / 1600 = 0.4 and x = 1200 * 0.4 = 480.
    // In landscape the factor is 640 / 1200 and x stays 0.
    Placement p;
    p.factor = portraitScreen ? side / pictureWidth : side / pictureHeight;
    p.turned = portraitScreen;
    p.x = portraitScreen ? pictureHeight * p.factor : 0;
    return p;
}

std::shared_ptr<rt::Bitmap> CameraUploadPhoto::present(std::shared_ptr<rt::BitmapData> picture)
{
    // A width of 0 counts as landscape and avoids the division. The cast keeps the fraction, as
    // 960 / 640 in whole numbers would give 1.
    const bool portrait = App::SCENE_WIDTH > 0 && double(App::SCENE_HEIGHT) / App::SCENE_WIDTH > 1;
    // The stage's shorter side in design units, whole.
    const double side = std::min(GameView::game_width, GameView::game_height);
    // Must come before the move below, which leaves picture empty.
    const Placement p = placement(picture->width(), picture->height(), portrait, side);
    auto bitmap = std::make_shared<rt::Bitmap>(std::move(picture), rt::Smoothing::Yes);
    bitmap->setScaleX(p.factor);
    bitmap->setScaleY(p.factor);
    if (p.turned) {
        bitmap->setRotation(90);
        bitmap->setX(p.x);
        bitmap->setY(0);
    }
    return bitmap;
}

}  // namespace tovira
