/*
 * Turns sideways drags over the 3D view into a camera rotation that fades out. The constructor
 * gives the scene a source of stage pointer samples and subscribes tick() to its updates, so
 * App::scene must exist by then or the object stays idle. The destructor withdraws the source
 * while that subscription is still connected.
 */
#include "app/utils/RotateUtils.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

RotateUtils::RotateUtils(const rt::Stage& stage)
{
    if (!App::scene)
        return;
    // Weak: the stage may go before the scene, which then reads no pointer.
    std::weak_ptr<const rt::DisplayObject> weak = stage.weak_from_this();
    App::scene->setPointerSource([weak]() -> std::optional<rt::PointerSample> {
        const auto held = std::static_pointer_cast<const rt::Stage>(weak.lock());
        if (!held)
            return std::nullopt;
        return rt::PointerSample{held->mouseX(), held->mouseY(), held->pointerDown(), held->pressCount()};
    });
    update_ = App::scene->onUpdate([this] { tick(App::scene->pointer()); });
}

RotateUtils::~RotateUtils()
{
    if (App::scene && update_.connected())
        App::scene->setPointerSource(nullptr);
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
    // A spin of 10 turns the camera 2 degrees on this tick, 1.9 on the next and about 40 in all if
    // nothing interrupts it.
    if (App::scene && App::scene->camera())
        App::scene->camera()->rotateAroundWorldAxis({0.0f, 1.0f, 0.0f}, static_cast<float>(spin_ * kDegreesPerUnit));
    spin_ *= kDecay;
}

}  // namespace tovira
