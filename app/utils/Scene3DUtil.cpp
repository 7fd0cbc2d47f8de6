/*
 * Prepares model meshes and the camera's backdrop for the 3D scene, and works out the viewports.
 * The backdrop is sized from the camera's lens and the main viewport, hung on the camera so that
 * it follows its turns, and found again by name. Model meshes go through avatarInit(), which
 * changes their materials in place.
 */
#include "app/utils/Scene3DUtil.h"

#include "app/App.h"

#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Plane.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <cmath>
#include <numbers>

namespace tovira {

// Needs a scene that already has a camera. Each call adds another plane and pushes the far
// distance out by another 100, so look with backgroundPlane() first.
std::shared_ptr<rt::Mesh> Scene3DUtil::makeBackgroundPlane(rt::Scene& scene)
{
    const auto& camera = scene.camera();
    const float far = camera->farPlane();
    const double width = far * std::tan(camera->fieldOfView() * std::numbers::pi / 180.0);
    rt::RectI viewport = mainViewport();
    if (viewport.empty())
        viewport = scene.viewport();
    // A 1080 x 1440 viewport gives 0.75, so a plane 1000 wide becomes about 1333 tall; a viewport
    // without height counts as square.
    const double aspect = viewport.height > 0 ? static_cast<double>(viewport.width) / viewport.height : 1.0;
    auto material = std::make_shared<rt::Material>("color");
    material->addLayer(std::make_shared<rt::ColorLayer>(0xFF0000));
    material->setLit(false);
    auto plane = rt::makePlane(kBackgroundPlane, static_cast<float>(width), static_cast<float>(width / aspect), 1,
                               material);
    plane->setPosition({0.0f, 0.0f, far});
    camera->addChild(plane);
    camera->setFarPlane(far + 100.0f);
    scene.addChild(camera);
    plane->setVisible(false);
    return plane;
}

std::shared_ptr<rt::Mesh> Scene3DUtil::backgroundPlane(rt::Scene& scene)
{
    std::shared_ptr<rt::Node> node = scene.findShared(kBackgroundPlane);
    if (!node && scene.camera())
        node = scene.camera()->findShared(kBackgroundPlane);
    return node && node->isMesh() ? std::static_pointer_cast<rt::Mesh>(node) : nullptr;
}

void Scene3DUtil::avatarInit(rt::Mesh& mesh)
{
    mesh.setCullable(false);
    const bool glasses = mesh.name().starts_with("glasses");
    for (const auto& material : mesh.materials()) {
        if (!material)
            continue;
        material->setTwoSided(true);
        material->setLit(false);
        if (glasses || material->layers().empty())
            continue;
        const auto& first = material->layers().front();
        if (first->kind() != rt::MaterialLayer::Kind::Texture)
            continue;
        const auto& texture = static_cast<const rt::TextureLayer&>(*first).texture();
        if (!texture || !texture->name().ends_with("png"))
            continue;
        // This test keeps a second run from stacking another cut-out; the rebuild follows only
        // when a layer was added.
        if (!material->hasAlphaCutAfterFirst()) {
            material->addLayer(std::make_shared<rt::AlphaCutLayer>(0.5f));
            material->rebuild();
        }
    }
}

rt::RectI Scene3DUtil::mainViewport()
{
    return {0, 0, App::SCENE_WIDTH, static_cast<int>(0.75 * App::SCENE_HEIGHT)};
}

rt::RectI Scene3DUtil::photoViewport()
{
    return {0, 0, App::SCENE_WIDTH, App::SCENE_HEIGHT};
}

}  // namespace tovira
