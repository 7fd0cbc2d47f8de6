#include "app/utils/Scene3DUtil.h"

#include "app/App.h"

#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

namespace tovira {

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
