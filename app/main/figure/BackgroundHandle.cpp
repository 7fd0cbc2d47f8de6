/*
 * A choice either hides the plane or starts a picture fetch that ends in fit, which builds the
 * texture and material and shows the plane. The state is spread over the plane in App::scene, the
 * slot App::me_info->bg and the texture kept here. The plane is looked up through the scene at
 * each use, so no pointer to it can go stale. App::me_info must exist before handle runs;
 * FigureHandle checks that first.
 */
#include "app/main/figure/BackgroundHandle.h"

#include "app/App.h"
#include "app/loaders/AssetFetch.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/BackgroundFit.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/MainView.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <algorithm>

namespace tovira {

BackgroundHandle::BackgroundHandle() = default;
BackgroundHandle::~BackgroundHandle() = default;

namespace {

std::shared_ptr<rt::Mesh> plane()
{
    return App::scene ? Scene3DUtil::backgroundPlane(*App::scene) : nullptr;
}

// The plane's size from its corners.
glm::vec2 planeSize(const rt::Mesh& mesh)
{
    if (!mesh.geometry() || mesh.geometry()->positions.empty())
        return {0.0f, 0.0f};
    // Both corners start at the first vertex, not at zero, so a plane lying off the origin is
    // still measured right. Depth is dropped: corners from (-2, -1.5) to (2, 1.5) give 4 by 3.
    glm::vec2 lo(mesh.geometry()->positions.front()), hi = lo;
    for (const auto& p : mesh.geometry()->positions) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    return hi - lo;
}

}  // namespace

bool BackgroundHandle::backgroundShown()
{
    auto p = plane();
    return p && p->visible();
}

void BackgroundHandle::handle(const std::string& code, const std::string& filePath)
{
    code_ = code;
    filePath_ = filePath;
    if (App::scene && !plane())
        Scene3DUtil::makeBackgroundPlane(*App::scene);
    // backgroundShown is true only when there is a plane, so the plane() below cannot be null.
    if (App::me_info->bg == code && backgroundShown()) {
        plane()->setVisible(false);
        App::me_info->bg = "";
        return;
    }
    MainView::addProgressBar();
    std::weak_ptr<BackgroundHandle> weak = weak_from_this();
    AssetFetch::PictureCallbacks callbacks;
    callbacks.onProgress = [](std::uint64_t loaded, std::uint64_t total) {
        MainView::progressValue(static_cast<int>(AssetFetch::percent(loaded, total)));
    };
    // The code is captured by value, so the slot gets the code this picture was fetched for,
    // whatever code_ holds by then. The weak pointer keeps the handler and its fetch from owning
    // each other.
    callbacks.onPicture = [weak, code](std::shared_ptr<rt::BitmapData> picture) {
        if (auto self = weak.lock())
            self->fit(code, picture);
        MainView::removeProgressBar();
        CommonHandle::saveDress();
    };
    callbacks.onFailed = [](const std::string& why) { CommonHandle::loadFailed(why); };
    fetch_ = AssetFetch::picture("assets/" + filePath + "/" + code + ".jpg", std::move(callbacks));
}

void BackgroundHandle::fit(const std::string& code, const std::shared_ptr<rt::BitmapData>& picture)
{
    // Set before the checks, so the slot holds the new code when saveDress runs, even with no
    // plane to show it on.
    App::me_info->bg = code;
    auto mesh = plane();
    if (!mesh || !picture)
        return;
    texture_ = rt::Texture::fromBitmap(*picture, code + ".jpg");
    const glm::vec2 size = planeSize(*mesh);
    const BackgroundFit f = BackgroundFit::compute(size.x, size.y, picture->width(), picture->height());
    auto material = std::make_shared<rt::Material>("background");
    material->addLayer(std::make_shared<rt::TextureLayer>(texture_, glm::vec2(f.repeatU, f.repeatV),
                                                          glm::vec2(f.offsetU, f.offsetV)));
    // Unlit, the picture keeps its own colours whatever lights the scene has.
    material->setLit(false);
    for (std::size_t i = 0; i < mesh->surfaces().size(); ++i)
        mesh->setMaterial(i, material);
    mesh->setVisible(true);
}

}  // namespace tovira
