/*
 * Turns a "folder,code" string into a call on one handler, chosen by the code's second and third
 * characters. The string is checked before it gets any further, because both halves end up in
 * asset paths. The handlers are made together on the first valid choice and then reused, so each
 * keeps its own choice in progress. App::me_info must exist by then, as handlers write to it
 * directly.
 */
#include "app/main/figure/FigureHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/main/figure/BackgroundHandle.h"
#include "app/main/figure/ClothesHandle.h"
#include "app/main/figure/GlassesHandle.h"
#include "app/main/figure/ModelHandle.h"
#include "app/main/figure/MotionHandle.h"
#include "app/main/figure/ShoeHandle.h"
#include "app/main/figure/SuitHandle.h"
#include "app/photo/handle/FaceHandle.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

namespace {

// One file or folder name: it cannot reach outside the asset tree.
bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The face plane stands in for the head only while it is shown in the scene.
bool facePlaneShown()
{
    // find is used because indexing would add an empty "facePlane" entry to the worn parts.
    auto it = App::bodys.find("facePlane");
    return it != App::bodys.end() && it->second && it->second->visible() && it->second->parent();
}

}  // namespace

FigureHandle::FigureHandle() = default;
FigureHandle::~FigureHandle() = default;

void FigureHandle::init()
{
    // Held in shared pointers because handlers such as the clothes and background ones take shared
    // or weak pointers to themselves.
    model_ = std::make_shared<ModelHandle>();
    motion_ = std::make_shared<MotionHandle>();
    background_ = std::make_shared<BackgroundHandle>();
    glasses_ = std::make_shared<GlassesHandle>();
    suit_ = std::make_shared<SuitHandle>();
    clothes_ = std::make_shared<ClothesHandle>();
    shoe_ = std::make_shared<ShoeHandle>();
}

void FigureHandle::replaceModel(const std::string& value)
{
    // "yifu,fyifu_0012" gives the folder "yifu" and the code "fyifu_0012". Only the first comma
    // splits; later ones stay in the code.
    const auto comma = value.find(',');
    if (comma == std::string::npos) {
        JDebuger::trace("replaceModel: ignoring \"" + value + "\" (no comma)");
        return;
    }
    const std::string folder = value.substr(0, comma);
    const std::string code = value.substr(comma + 1);
    // Five characters keep the kind below, and the four-letter slot that ClothesHandle cuts out,
    // within the code.
    if (code.size() < 5 || !plainName(code) || !plainName(folder)) {
        JDebuger::trace("replaceModel: ignoring \"" + value + "\"");
        return;
    }
    const std::string kind = code.substr(1, 2);
    JDebuger::trace("replaceModel:" + code, kind);
    if (!App::me_info) {
        JDebuger::trace("replaceModel: no dress to change");
        return;
    }
    // model_ stands for all the handlers, since init makes them together.
    if (!model_)
        init();
    if (kind == "ha") {
        model_->handle(code, folder);
    } else if (kind == "fa") {
        if (App::faceMode == 2 && facePlaneShown())
            FaceHandle::getIns().setFacePlaneTexture(code);
        else
            model_->handle(code, folder);
    } else if (kind == "yi" || kind == "ku") {
        clothes_->handle(code, folder);
    } else if (kind == "sh") {
        shoe_->handle(code, folder);
    } else if (kind == "su") {
        suit_->handle(code, folder);
    } else if (kind == "gl") {
        glasses_->handle(code, folder);
    } else if (kind == "g_") {
        // The letter before the kind is skipped, so a code such as "bg_01" arrives here as "g_".
        background_->handle(code, folder);
    } else if (kind == "mo") {
        // A kind that matches no branch changes nothing; only the trace above records it.
        motion_->handle(code, folder);
    }
}

}  // namespace tovira
