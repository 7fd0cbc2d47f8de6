/*
 * Puts a picture on the "glasses" mesh of the current face part, or hides that mesh when the worn
 * glasses are chosen again. handle() chooses between hiding, reusing a picture from
 * App::Array_glasses and fetching one; the last two meet in putOn(), which textures and shows the
 * mesh and writes the code into App::me_info. The picture must be in the cache before putOn()
 * runs, because putOn() reads it from there by its code.
 */
#include "app/main/figure/GlassesHandle.h"

#include "app/App.h"
#include "app/loaders/AssetFetch.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

GlassesHandle::GlassesHandle() = default;
GlassesHandle::~GlassesHandle() = default;

namespace {

rt::Node* glassesNode()
{
    // count() comes first because operator[] would add an empty "face" entry to App::bodys;
    // without a face part the result is null.
    auto face = App::bodys.count("face") ? App::bodys["face"] : nullptr;
    return face ? face->find("glasses") : nullptr;
}

}  // namespace

bool GlassesHandle::glassesShown()
{
    rt::Node* node = glassesNode();
    return node && node->visible();
}

void GlassesHandle::handle(const std::string& code, const std::string& filePath)
{
    code_ = code;
    filePath_ = filePath;
    // The code alone does not decide: with the mesh hidden, the same code falls through and is
    // shown again.
    if (App::me_info->glasses == code && glassesShown()) {
        glassesNode()->setVisible(false);
        App::me_info->glasses = "";
        return;
    }
    // A key may hold a null picture, so the pointer is tested as well as the key.
    if (auto it = App::Array_glasses.find(code); it != App::Array_glasses.end() && it->second) {
        putOn(code);
        return;
    }
    MainView::addProgressBar();
    AssetFetch::PictureCallbacks callbacks;
    callbacks.onProgress = [](std::uint64_t loaded, std::uint64_t total) {
        MainView::progressValue(static_cast<int>(AssetFetch::percent(loaded, total)));
    };
    callbacks.onPicture = [code](std::shared_ptr<rt::BitmapData> picture) {
        App::Array_glasses[code] = std::move(picture);
        putOn(code);
        MainView::removeProgressBar();
        CommonHandle::saveDress();
    };
    callbacks.onFailed = [](const std::string& why) { CommonHandle::loadFailed(why); };
    fetch_ = AssetFetch::picture("assets/" + CommonHandle::sexLetter() + "/" + filePath + "/" + code + ".png",
                                 std::move(callbacks));
}

void GlassesHandle::putOn(const std::string& code)
{
    auto face = App::bodys.count("face") ? App::bodys["face"] : nullptr;
    rt::Node* node = glassesNode();
    auto material = face ? face->findMaterial("glasses") : nullptr;
    const auto& picture = App::Array_glasses[code];
    if (node && material && picture)
        AvatarUtils::set_tex(*material, *picture, *node, code + ".png");
    if (node) {
        node->setLayer(2);
        node->setVisible(true);
    }
    App::me_info->glasses = code;
}

}  // namespace tovira
