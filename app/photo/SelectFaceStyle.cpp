/*
 * Prepares the avatar for the face preview: it records the style code in the flow, restarts the
 * motion and places the camera. The delayed start is the one thing left pending after
 * construction, and both dispose() and the destructor cancel it.
 */
#include "app/photo/SelectFaceStyle.h"

#include "app/App.h"
#include "app/photo/PhotoScene.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/photo/UIPhoto.h"

#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

std::string SelectFaceStyle::faceCode(const std::string& sex, int faceIndex)
{
    // The zeros are fixed text, not padding: "w" and 1 give "wface_0001", while index 10 would
    // give "wface_00010".
    return sex + "face_000" + std::to_string(faceIndex);
}

SelectFaceStyle::SelectFaceStyle(PhotoScene& flow) : _photoScene(flow)
{
    _photoScene.selectedFaceCode = faceCode(App::sex.value_or("w"), UIPhoto::faceIndex);
    AvatarUtils::clearMotion();
    AvatarUtils::appendMotion();
    if (App::loop)
        play_ = App::loop->setTimeout(kPlayDelayMs, [] { AvatarUtils::playAnimation(); });
    if (App::scene && App::scene->camera()) {
        auto& camera = *App::scene->camera();
        camera.setRotationDeg({0, 0, 0});
        camera.setPosition({0, 38, -50});
    }
}

SelectFaceStyle::~SelectFaceStyle() { play_.cancel(); }

void SelectFaceStyle::dispose() { play_.cancel(); }

}  // namespace tovira
