/*
 * Treats the parts map in App as one avatar: motions are stopped, cleared, appended and played
 * part by part, and pictures are changed by putting an altered copy of a material in place of the
 * original. The face picture goes through replaceTexture(); body, glasses and tongue go through
 * set_tex(). Order matters for motions: appendMotion() attaches the label that playAnimation()
 * then asks for. The class holds no state of its own, and a missing part, node or material is
 * passed over without a report.
 */
#include "app/utils/AvatarUtils.h"

#include "app/App.h"
#include "app/main/Textures.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/SkinnedMesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <regex>
#include <vector>

namespace tovira {

namespace {

// Returns copies of the shared pointers, so a part stays alive through the caller's loop. Null
// entries, such as those removeAvator() leaves behind, are dropped here, so callers need not test
// for them.
std::vector<std::shared_ptr<rt::Node>> parts()
{
    std::vector<std::shared_ptr<rt::Node>> out;
    for (const auto& [key, part] : App::bodys)
        if (part)
            out.push_back(part);
    return out;
}

std::shared_ptr<rt::TextureLayer> layerOf(const rt::BitmapData& bitmap, const std::string& name)
{
    return std::make_shared<rt::TextureLayer>(rt::Texture::fromBitmap(bitmap, name));
}

}  // namespace

void AvatarUtils::stopMotion()
{
    for (const auto& part : parts())
        part->stop();
}

void AvatarUtils::removeAnimations(rt::Node& node)
{
    node.removeAnimation();
}

void AvatarUtils::clearMotion()
{
    // The removal is handed to visit() so that it reaches the nodes of a part, not just the part
    // itself.
    for (const auto& part : parts())
        part->visit([](rt::Node& node) { removeAnimations(node); });
}

void AvatarUtils::appendMotion()
{
    if (!App::motionNow)
        return;
    const std::string& code = App::motionNow->id;
    auto it = App::Array_char.find(code);
    if (it == App::Array_char.end() || !it->second)
        return;
    // The motion id serves both as the key into Array_char and as the label, and playAnimation()
    // uses the same id to start it.
    for (const auto& part : parts())
        part->appendAnimation(*it->second, code);
}

void AvatarUtils::playAnimation()
{
    if (!App::motionNow)
        return;
    for (const auto& part : parts())
        part->gotoAndPlay(App::motionNow->id, rt::PlayMode::Loop);
}

void AvatarUtils::getDefaultFaceBmp()
{
    if (!App::mc_tex)
        return;
    const std::string member = App::me_info && App::me_info->defaultfaceTexture ? *App::me_info->defaultfaceTexture
                                                                                : std::string();
    // With no dress, or no built-in face named in it, the lookup still runs and its result
    // replaces currentfaceBmp.
    App::currentfaceBmp = App::mc_tex->get(member);
}

void AvatarUtils::setFaceTexture(const rt::BitmapData& bitmap, const std::string& pictureName)
{
    // The count() test keeps operator[] from adding an empty "face" entry to the map.
    auto face = App::bodys.count("face") ? App::bodys["face"] : nullptr;
    if (face)
        replaceTexture(*face, "face", bitmap, pictureName);
}

std::string AvatarUtils::faceName()
{
    if (!App::me_info)
        return {};
    if (!isNull(App::me_info->realFace)) {
        const std::string& path = *App::me_info->realFace;
        // Keeps what follows the last slash: "faces/a1.jpg" gives "a1.jpg", and a path without a
        // slash is returned whole.
        return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    }
    return App::me_info->defaultfaceTexture.value_or("") + ".jpg";
}

void AvatarUtils::replaceTexture(rt::Node& model, std::string_view materialName, const rt::BitmapData& bitmap,
                                 const std::string& pictureName)
{
    auto material = model.findMaterial(materialName);
    if (!material)
        return;
    // The picture is set on a clone; the original is still needed below, as the material that
    // replaceMaterial() is to look for.
    auto copy = material->clone();
    if (copy->layers().empty())
        copy->addLayer(layerOf(bitmap, pictureName));
    else
        copy->setLayer(0, layerOf(bitmap, pictureName));
    copy->setLit(false);
    copy->rebuild();
    model.replaceMaterial(*material, copy);
}

void AvatarUtils::set_tex(const rt::Material& material, const rt::BitmapData& picture, rt::Node& model,
                          const std::string& pictureName)
{
    auto copy = material.clone();
    if (copy->layers().empty())
        copy->addLayer(layerOf(picture, pictureName));
    else
        copy->setLayer(0, layerOf(picture, pictureName));
    // The layer count guards against stacking: after one call the material holds the picture and
    // the cut-out, so a later call finds two layers and only swaps the first.
    if (copy->layers().size() < 2 && copy->name() != "glasses") {
        copy->addLayer(std::make_shared<rt::AlphaCutLayer>(0.5f));
        copy->rebuild();
    }
    model.replaceMaterial(material, copy);
}

void AvatarUtils::setTongueTextures()
{
    auto face = App::bodys.count("face") ? App::bodys["face"] : nullptr;
    if (!face || !App::mc_tex)
        return;
    struct Pair {
        const char* material;
        const char* node;
        const char* file;
    };
    // The material name is also the key of the picture in mc_tex, while the file name only labels
    // the new texture. "shangya" differs from the other two in that its material is replaced from
    // the "face" node.
    for (const Pair& p : {Pair{"xiaya", "xiaya", "xiaya.png"}, Pair{"shangya", "face", "shangya.png"},
                          Pair{"shetou", "shetou", "shetou.jpg"}}) {
        auto material = face->findMaterial(p.material);
        rt::Node* node = face->find(p.node);
        auto picture = App::mc_tex->get(p.material);
        if (material && node && picture)
            set_tex(*material, *picture, *node, p.file);
    }
}

void AvatarUtils::setGlassesTextures()
{
    auto face = App::bodys.count("face") ? App::bodys["face"] : nullptr;
    if (!face)
        return;
    rt::Node* node = face->find("glasses");
    const std::optional<std::string> code = App::me_info ? App::me_info->glasses : std::nullopt;
    // A code ending in "0000" stands for no glasses, as in the "wglasses_0000" that
    // defaultDress("w") gives; the node is then hidden and its material left alone.
    if (!code || code->empty() || code->ends_with("0000")) {
        if (node)
            node->setVisible(false);
        return;
    }
    auto picture = App::Array_glasses.find(*code);
    auto material = face->findMaterial("glasses");
    if (node && material && picture != App::Array_glasses.end() && picture->second)
        set_tex(*material, *picture->second, *node, *code + ".png");
    // This does not depend on the picture: when none is loaded for the code, the node is still
    // shown, with the material it already has.
    if (node) {
        node->setLayer(2);
        node->setVisible(true);
    }
}

void AvatarUtils::setBodyTexture(rt::Node& model)
{
    auto material = model.findMaterial("body");
    if (!material || !App::mc_tex)
        return;
    // Sex "w" asks for "wbody_001".
    const std::string member = App::sex.value_or("") + "body_001";
    auto picture = App::mc_tex->get(member);
    if (picture)
        set_tex(*material, *picture, model, member + ".jpg");
}

void AvatarUtils::removeAvator()
{
    // Must come before the loop: once the entries are reset, parts() returns nothing and no motion
    // could be cleared.
    clearMotion();
    for (auto& [key, part] : App::bodys) {
        if (part)
            part->removeFromParent();
        // The key stays in the map with a null pointer, so code that looks up a part has to test
        // the pointer as well as the key.
        part.reset();
    }
}

void AvatarUtils::clearScene()
{
    removeAvator();
    if (!App::scene)
        return;
    // A copy of the list is walked, because removing a child changes the scene's own list during
    // the loop.
    const auto children = App::scene->children();
    for (const auto& child : children)
        if (child->isModelRoot())
            child->removeFromParent();
    // The plane is looked for in the scene first and on the camera only if that fails. It is
    // hidden, not removed.
    if (rt::Node* plane = App::scene->find("BackgroundPlane"))
        plane->setVisible(false);
    else if (App::scene->camera())
        if (rt::Node* onCamera = App::scene->camera()->find("BackgroundPlane"))
            onCamera->setVisible(false);
}

RoleVO AvatarUtils::defaultDress(const std::string& s)
{
    RoleVO dress;
    dress.sex = s;
    dress.face = s + "face_0001";
    dress.hair = s + "hair_0001";
    dress.motion = s + "mocy_a000";
    dress.yifu = "0";
    dress.kuzi = "0";
    dress.shoe = s + "shoe_0000";
    dress.suit = s + "suit_0000";
    dress.glasses = s + "glasses_0000";
    dress.bg = "bg_0000";
    // isNull() counts an empty text as no stored face, so faceName() falls back to the built-in
    // one: for "w" that is "wface_jm1.jpg".
    dress.realFace = "";
    dress.defaultfaceTexture = s + "face_jm1";
    return dress;
}

bool AvatarUtils::isNull(const std::optional<std::string>& value)
{
    return !value || value->empty() || *value == "0" || *value == "false" || *value == "null";
}

int AvatarUtils::getMatchAmount(const std::string& text, const std::string& pattern)
{
    try {
        const std::regex re(pattern);
        // Matches do not overlap: the pattern "aa" is counted twice in "aaaa".
        return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re),
                                              std::sregex_iterator()));
    } catch (const std::regex_error&) {
        return 0;
    }
}

// "whair_0001" gives "0001" and "a_b_c" gives "b"; a code without "_" gives an empty string.
std::string AvatarUtils::getDressModel(const std::string& code)
{
    const auto first = code.find('_');
    if (first == std::string::npos)
        return {};
    const auto second = code.find('_', first + 1);
    return code.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

// "models/whair_0001_ver3.m3d" gives "whair_0001", and the same name ending in "_ver3_v.m3d" gives
// "whair_0001_v". Without a "_ver" tag the last four characters are cut off whatever they are, so
// a file name of four characters or fewer gives an empty string.
std::string AvatarUtils::getName(std::string_view path)
{
    const auto slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto ver = file.find("_ver");
    if (ver == std::string_view::npos)
        return std::string(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
    if (file.ends_with("_v.m3d"))
        return std::string(file.substr(0, ver)) + "_v";
    return std::string(file.substr(0, ver));
}

std::shared_ptr<rt::Mesh> AvatarUtils::getMesh3D(rt::Node& node)
{
    rt::Mesh* mesh = node.firstChildMesh();
    if (!mesh)
        return nullptr;
    // Gives the caller a share in the mesh's ownership, which requires that a shared pointer
    // already holds the mesh.
    return std::static_pointer_cast<rt::Mesh>(mesh->shared_from_this());
}

// Only the leading "http" is tested. WEB_PATH and the path are joined as they are, with no slash
// put between them.
std::string AvatarUtils::webAddress(const std::string& path)
{
    return path.starts_with("http") ? path : App::WEB_PATH + path;
}

}  // namespace tovira
