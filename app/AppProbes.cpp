/*
 * Turns live application state into JSON for a scripted run to read. registerAppProbes() gives the
 * driver named functions; appProbe() reads App's static fields first, then walks the scene graph
 * through the small helpers, and finally asks the screens for their parts. Since a query can come
 * before sign-in, before a scene exists or before a screen is built, the code tests each such
 * owner and writes null or false in its place.
 */
#include "app/AppProbes.h"

#include "app/App.h"
#include "app/ToviraMobile.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/photo/PhotoProbe.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/caption/MyTextField.h"
#include "app/views/caption/UITextEditor.h"
#include "app/views/comp/PrograssLoading.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShopGrid.h"
#include "app/views/shop/UIShopGridContainer.h"
#include "app/views/shop/UIGifGrid.h"
#include "app/views/shop/UIPhotoShowContainer.h"
#include "app/views/shop/UIPhotoShowGrid.h"
#include "app/views/shop/UIToviraContainer.h"
#include "app/views/shop/UIToviraGrid.h"

#include "runtime/display/GifPlayer.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/host/ScriptDriver.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <cmath>
#include <cstdio>

namespace tovira {

namespace {

// An unset optional becomes JSON null, which keeps it distinct from a string that is set but
// empty.
nlohmann::json text(const std::optional<std::string>& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); }

// Bits above the low 24 are masked off, so the text is always seven characters plus the
// terminator, which exactly fills the buffer: 0x0A0B0C gives "#0A0B0C".
std::string hexColour(std::uint32_t rgb)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFFu);
    return buffer;
}

// Each channel is clamped before it is scaled, so it stays within 0 to 255 and cannot spill into
// its neighbour when shifted. A channel of 0.5 becomes 127.5, which lround takes up to 128, or
// 0x80.
std::uint32_t packColour(const glm::vec3& c)
{
    const auto channel = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

nlohmann::json roleJson(const RoleVO& r)
{
    return {
        {"sex", text(r.sex)},         {"hair", text(r.hair)},   {"face", text(r.face)},
        {"glasses", text(r.glasses)}, {"body", text(r.body)},   {"yifu", text(r.yifu)},
        {"kuzi", text(r.kuzi)},       {"suit", text(r.suit)},   {"shoe", text(r.shoe)},
        {"motion", text(r.motion)},   {"bg", text(r.bg)},       {"realFace", text(r.realFace)},
        {"defaultfaceTexture", text(r.defaultfaceTexture)},
    };
}

// Climbs the parent links from the node itself, so a node counts as inside itself; a null node is
// inside nothing.
bool inside(const rt::Node* node, const rt::Node* ancestor)
{
    for (const rt::Node* n = node; n; n = n->parent())
        if (n == ancestor)
            return true;
    return false;
}

// Model roots whose names end in "_v", not looking inside one.
void companions(const rt::Node& node, nlohmann::json& out)
{
    // The node passed in is not tested, only what lies below it. The length test comes first
    // because size() - 2 would wrap around for a shorter name and make compare() throw.
    for (const auto& child : node.children()) {
        const std::string& name = child->name();
        if (child->isModelRoot() && name.size() >= 2 && name.compare(name.size() - 2, 2, "_v") == 0)
            out.push_back(name);
        else
            companions(*child, out);
    }
}

// Material name -> the file name of the picture its first texture layer shows
// ("" for a picture made at run time without one, null for no texture).
nlohmann::json pictures(rt::Node& root)
{
    nlohmann::json out = nlohmann::json::object();
    // Materials are keyed by name, so when several share one the first visited decides, even if it
    // has no texture and is recorded as null.
    root.visit([&](rt::Node& node) {
        for (const auto& material : node.materials()) {
            if (!material || out.contains(material->name()))
                continue;
            const rt::TextureLayer* layer = material->firstTextureLayer();
            out[material->name()] =
                layer && layer->texture() ? nlohmann::json(layer->texture()->name()) : nlohmann::json(nullptr);
        }
    });
    return out;
}

// True only if the node hangs under App::scene and nothing on the way up is hidden. Visibility is
// tested before the match with the scene, so a hidden scene also gives false, and a detached
// branch runs out of parents and does the same.
bool shownInScene(const rt::Node* node)
{
    if (!node || !App::scene)
        return false;
    for (const rt::Node* n = node; n; n = n->parent()) {
        if (!n->visible())
            return false;
        if (n == App::scene.get())
            return true;
    }
    return false;
}

// The open tab and, on a catalogue tab, its cells by code and the selected one.
nlohmann::json shopProbe(UIMain* main)
{
    // Without a main screen the result has just these three keys; faces, gifs and popup are added
    // further down.
    if (!main)
        return {{"labelType", nullptr}, {"cells", nullptr}, {"selected", nullptr}};
    UIShop& shop = main->shop();
    nlohmann::json j = {{"labelType", shop.labelType()}, {"cells", nullptr}, {"selected", nullptr}};
    if (UIShopGridContainer* grid = shop.grid()) {
        // An empty array means a catalogue is open but has no cells, while null means no catalogue
        // is open.
        j["cells"] = nlohmann::json::array();
        for (const auto& cell : grid->cells())
            j["cells"].push_back(cell->code());
        // A negative index stands for no selection and leaves the null in place. Otherwise it is a
        // position in the same cells() list, and the cell's code is reported instead of the
        // number.
        const int selected = grid->selectedIndex();
        if (selected >= 0)
            j["selected"] = grid->cells()[static_cast<std::size_t>(selected)]->code();
    }
    // The galleries: cells by record id, the selected face's index, delete mode and marks, the pictures in.
    j["faces"] = nullptr;
    if (UIPhotoShowContainer* faces = shop.photoShow()) {
        // A placeholder cell is written as null instead of being left out, so ids keeps one entry
        // per cell, in cell order.
        nlohmann::json ids = nlohmann::json::array();
        // Both are counts of cells, not lists: four cells with one picture still to come give
        // pictures 3.
        int marks = 0, pictures = 0;
        for (const auto& cell : faces->cells()) {
            ids.push_back(cell->placeholder() ? nlohmann::json(nullptr) : nlohmann::json(cell->id()));
            marks += cell->mark() ? 1 : 0;
            pictures += cell->picture() ? 1 : 0;
        }
        j["faces"] = {{"ids", ids}, {"selected", faces->selectedIndex()}, {"deleteMode", faces->deleteMode()},
                      {"marks", marks}, {"pictures", pictures}};
    }
    j["gifs"] = nullptr;
    if (UIToviraContainer* gifs = shop.tovira()) {
        nlohmann::json ids = nlohmann::json::array();
        int marks = 0, pictures = 0;
        for (const auto& cell : gifs->cells()) {
            ids.push_back(cell->id());
            marks += cell->mark() ? 1 : 0;
            pictures += cell->picture() ? 1 : 0;
        }
        j["gifs"] = {{"ids", ids}, {"deleteMode", gifs->deleteMode()}, {"marks", marks}, {"pictures", pictures}};
    }
    j["popup"] = nullptr;
    // The popup can exist before its player does; until then loaded is false and frame is 0.
    if (auto popup = shop.gifPopup()) {
        j["popup"] = {{"imgUrl", popup->imgUrl()},
                      {"loaded", popup->player() && popup->player()->loaded()},
                      {"frame", popup->player() ? popup->player()->currentFrame() : 0},
                      {"buttons", popup->button(0) != nullptr}};
    }
    return j;
}

// The caption clip (its centre, size and turn on the main screen), its hint and the editor's field.
nlohmann::json captionProbe(UIMain* main)
{
    // The whole caption is null here, unlike the shop, which still returns an object with null
    // fields.
    if (!main)
        return nullptr;
    const MyTextField& c = *main->mtf;
    nlohmann::json j = {{"text", c.text()},         {"x", c.x()},
                        {"y", c.y()},               {"width", c.width()},
                        {"height", c.height()},     {"scale", c.scaleX()},
                        {"rotation", c.rotation()}, {"fill", hexColour(c.fillColor())},
                        {"line", hexColour(c.lineColor())}, {"direct", UITextEditor::direct},
                        {"hint", nullptr},          {"editor", nullptr}};
    // The cast gives null both when there is no such child and when it is not a MovieClip, and
    // hint then stays null.
    if (const auto* hint = dynamic_cast<const rt::MovieClip*>(main->getChildByName("txtGuide")))
        j["hint"] = {{"frame", hint->currentFrame()}, {"x", hint->x()}, {"y", hint->y()}};
    // The text and its colour come from the editor's own input field, while fill and line are
    // static colours of UITextEditor; the caption clip's colours above are read separately and may
    // differ.
    if (const UITextEditor* editor = main->shop().textEditor())
        j["editor"] = {{"text", editor->input().text()},
                       {"color", hexColour(editor->input().textColor())},
                       {"fill", hexColour(UITextEditor::fillColor)},
                       {"line", hexColour(UITextEditor::lineColor)}};
    return j;
}

}  // namespace

nlohmann::json recordProbe()
{
    const auto& rows = DataBaseOperator::recordDatas;
    if (!rows || rows->empty())
        return nullptr;
    // A copy, so that masking the password below leaves the record in memory as it was.
    nlohmann::json row = rows->front();
    if (row.is_object() && row.contains("password")) {
        // Only a non-empty string becomes "<set>"; an empty string, a null or a value of another
        // type becomes "". The password's own text therefore never enters the result. p refers
        // into row, so it has to be read before the field is overwritten.
        const nlohmann::json& p = row["password"];
        row["password"] = p.is_string() && !p.get_ref<const std::string&>().empty() ? "<set>" : "";
    }
    return row;
}

// Builds a new object on each call from whatever the statics and screens hold at that moment. A
// new field should also get a value for the time before its owner exists, so that scripts find the
// key from the start.
nlohmann::json appProbe()
{
    nlohmann::json j;
    j["sex"] = text(App::sex);
    j["isLogin"] = App::isLogin;
    j["loginState"] = App::loginState;
    j["faceMode"] = App::faceMode;
    j["deviceID"] = text(App::deviceID);
    j["me_info"] = App::me_info ? roleJson(*App::me_info) : nlohmann::json(nullptr);
    j["motionNow"] = App::motionNow ? nlohmann::json(App::motionNow->id) : nlohmann::json(nullptr);

    nlohmann::json bodys = nlohmann::json::object();
    nlohmann::json inScene = nlohmann::json::object();
    // Every part key, also the ones no load has used yet.
    for (const char* key : {"facePlane", "face", "hair", "yifu", "kuzi", "suit", "shoe"}) {
        // find() rather than operator[], which would insert the missing key and make a read change
        // App::bodys. A missing key and a key that holds null both end up as null.
        auto it = App::bodys.find(key);
        const std::shared_ptr<rt::Node> node = it == App::bodys.end() ? nullptr : it->second;
        bodys[key] = node ? nlohmann::json(node->name()) : nlohmann::json(nullptr);
        // This tells only whether the part is attached under the scene; a hidden part still gives
        // true.
        inScene[key] = node && App::scene && inside(node.get(), App::scene.get());
    }
    j["bodys"] = bodys;
    j["inScene"] = inScene;
    // Unlike the two tables above, this one follows the map itself, so parts that are missing or
    // null have no entry at all.
    nlohmann::json materials = nlohmann::json::object();
    for (const auto& [key, node] : App::bodys)
        if (node)
            materials[key] = pictures(*node);
    j["materials"] = materials;
    {
        // The glasses are looked up below the face part, not in bodys. Each step may come up
        // empty, and the ones after it then pass the null along, ending in shown false and picture
        // null.
        auto face = App::bodys.find("face");
        rt::Node* glasses = face != App::bodys.end() && face->second ? face->second->find("glasses") : nullptr;
        auto material = glasses ? glasses->findMaterial("glasses") : nullptr;
        const rt::TextureLayer* layer = material ? material->firstTextureLayer() : nullptr;
        j["glasses"] = {{"shown", shownInScene(glasses)},
                        {"picture", layer && layer->texture() ? nlohmann::json(layer->texture()->name())
                                                              : nlohmann::json(nullptr)}};
        auto plane = App::scene ? Scene3DUtil::backgroundPlane(*App::scene) : nullptr;
        nlohmann::json planePictures = plane ? pictures(*plane) : nlohmann::json::object();
        // items() goes through the object in key order, so if several of the plane's materials
        // have a texture the last name decides. An empty file name still counts as a picture; only
        // null is passed over.
        nlohmann::json picture = nullptr;
        for (const auto& [name, file] : planePictures.items())
            if (!file.is_null())
                picture = file;
        j["background"] = {{"shown", shownInScene(plane.get())}, {"picture", picture}};
    }
    nlohmann::json found = nlohmann::json::array();
    if (App::scene)
        companions(*App::scene, found);
    j["companions"] = found;

    j["bodyRotationEnabled"] = App::bodyRotationEnabled;
    j["motionSynchroEnabled"] = App::motionSynchroEnabled;
    j["isInMotion"] = App::isInMotion;
    j["clockFrame"] = App::mesh ? nlohmann::json(App::mesh->currentFrame()) : nlohmann::json(nullptr);

    // Set first so that the keys exist without a scene. The viewport and clear colour need only
    // the scene, but the yaw also needs a camera.
    j["cameraYaw"] = nullptr;
    j["viewport"] = nullptr;
    j["clearColor"] = nullptr;
    if (App::scene) {
        if (const auto& camera = App::scene->camera()) {
            // The camera's x axis in the world gives its turn about +Y.
            const glm::mat4 m = camera->worldMatrix();
            // A turn by t about +Y moves the x axis to (cos t, 0, -sin t), so atan2(-z, x) gives t
            // back, in degrees from -180 to 180. A quarter turn puts the axis at (0, 0, -1), and
            // atan2(1, 0) is 90.
            j["cameraYaw"] = std::atan2(-m[0].z, m[0].x) * 180.0 / M_PI;
        }
        const rt::RectI v = App::scene->viewport();
        j["viewport"] = {v.x, v.y, v.width, v.height};
        j["clearColor"] = hexColour(packColour(App::scene->clearColor()));
    }
    j["stageColor"] = App::stage ? nlohmann::json(hexColour(App::stage->color())) : nlohmann::json(nullptr);

    // Owned by screens that fill them in as they arrive.
    const auto onStage = [](const auto& o) { return o && o->stage() != nullptr; };
    // Being built is not enough: an overlay that is not on a stage is reported as false, the same
    // as one that does not exist.
    j["overlay"] = onStage(MainView::progressBar());
    j["gifOverlay"] = onStage(MainView::gifProgressBar());
    const auto guide = UIGuidePage::built();
    j["guidePage"] = onStage(guide) ? nlohmann::json(guide->page()) : nlohmann::json(nullptr);
    // One local serves both probes, so shop and caption describe the same main screen.
    const auto main = MainView::uiMain();
    j["shop"] = shopProbe(main.get());
    j["caption"] = captionProbe(main.get());
    // Found by name and then checked by type; with no stage, no such child or a child of another
    // type, exitArmed is null.
    const auto* root = App::stage ? dynamic_cast<const ToviraMobile*>(App::stage->getChildByName("ToviraMobile"))
                                  : nullptr;
    j["exitArmed"] = root ? nlohmann::json(root->exitArmed()) : nlohmann::json(nullptr);
    return j;
}

// The strings are the names a script uses to ask for a probe, so changing one means changing the
// scripts that read it.
void registerAppProbes(rt::ScriptDriver& driver)
{
    driver.addProbe("record", &recordProbe);
    driver.addProbe("app", &appProbe);
    driver.addProbe("photo", &photoProbe);
}

}  // namespace tovira
