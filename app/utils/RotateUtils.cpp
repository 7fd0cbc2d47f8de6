#include "app/utils/RotateUtils.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

RotateUtils::RotateUtils(const rt::Stage& stage)
{
    if (!App::scene)
        return;
    App::scene->setStage(&stage);
    update_ = App::scene->onUpdate([this] { tick(App::scene->pointer()); });
}

RotateUtils::~RotateUtils()
{
    // The stage may go before the scene.
    if (App::scene && update_.connected())
        App::scene->setStage(nullptr);
}

void RotateUtils::tick(const rt::PointerState& pointer)
{
    if (App::faceMode == 2)
        return;
    const double height = GameView::game_height;
    if (!(pointer.y < height - height / 3) || !App::bodyRotationEnabled)
        return;
    if (pointer.hit)
        spin_ = 0;
    else if (pointer.down)
        spin_ += pointer.dx;
    if (App::scene && App::scene->camera())
        App::scene->camera()->rotateAroundWorldAxis({0.0f, 1.0f, 0.0f}, static_cast<float>(spin_ * kDegreesPerUnit));
    spin_ *= kDecay;
}

}  // namespace tovira
