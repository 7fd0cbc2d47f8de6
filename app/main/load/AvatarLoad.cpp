/*
 * Loads a complete avatar for a given dress and brings it into the scene. The steps run in a
 * chain: face picture, model files, variant pictures, assemble(), a wait, then enter(). Progress
 * is shared out as 0 to 10 for the face, 10 to 80 for the models and 80 to 100 for the pictures. A
 * file that fails does not end the chain: the load goes on without it. Models collect in
 * App::Array_char, which lets a repeated round of loadModels() skip what has already arrived.
 */
#include "app/main/load/AvatarLoad.h"

#include "app/App.h"
#include "app/ambrook/ui/Toast.h"
#include "app/core/JDebuger.h"
#include "app/loaders/AssetFetch.h"
#include "app/loaders/ModelLoader.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/load/LoadEvent.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "app/vo/BackVo.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/core/PhaseTrace.h"

namespace tovira {

namespace {

// Looks up with find() so that a miss adds no null entry; loadModels() takes the mere presence of
// a key as cached.
std::shared_ptr<rt::Node> cached(const std::optional<std::string>& key)
{
    if (!key)
        return nullptr;
    auto it = App::Array_char.find(*key);
    return it == App::Array_char.end() ? nullptr : it->second;
}

std::string sexLetter()
{
    return App::sex.value_or("");
}

}  // namespace

AvatarLoad::AvatarLoad() = default;

// Tasks posted to the loop capture this and may run later; they test the shared flag cleared here
// before they touch the object.
AvatarLoad::~AvatarLoad()
{
    *alive_ = false;
    enterTimer_.cancel();
    if (faceLoader_)
        faceLoader_->close();
}

// Two underscores mark a variant: "wshoe_0003_02" is one, "wshoe_0003" is a model of its own.
bool AvatarLoad::isVariant(const std::optional<std::string>& code)
{
    return code && AvatarUtils::getMatchAmount(*code, "_") == 2;
}

// Gives the model file a code needs. A code without an underscore, such as the "0" of an empty
// slot, needs none; one underscore is the model itself; a variant is reduced to the model it
// shares.
std::optional<std::string> AvatarLoad::modelOf(const std::optional<std::string>& code)
{
    if (!code)
        return std::nullopt;
    const int underscores = AvatarUtils::getMatchAmount(*code, "_");
    if (underscores == 0)
        return std::nullopt;
    if (underscores == 1)
        return *code;
    return AvatarUtils::getDressModel(*code);
}

bool AvatarLoad::hasSuit() const
{
    return !AvatarUtils::isNull(info_.suit);
}

void AvatarLoad::progress(double percent)
{
    LoadEvent event(LoadEvent::LOAD_PROGRESS, percent);
    dispatchEvent(event);
}

// The dress goes into info_ first, since the later steps read it from there, and the old scene is
// cleared before new parts are gathered.
void AvatarLoad::start(const RoleVO& info)
{
    info_ = info;
    AvatarUtils::clearScene();
    loadFace();
}

// Each way out of this step leads to loadModels(): with no stored face, no server or a failed
// download, the default face picture is used instead.
void AvatarLoad::loadFace()
{
    if (AvatarUtils::isNull(info_.realFace)) {
        AvatarUtils::getDefaultFaceBmp();
        loadModels();
        return;
    }
    const std::string address = AvatarUtils::webAddress(*info_.realFace);
    if (!App::loop || !App::http) {
        JDebuger::trace("AvatarLoad: no asset server for the stored face " + address);
        AvatarUtils::getDefaultFaceBmp();
        loadModels();
        return;
    }
    faceLoader_ = std::make_shared<rt::Loader>(*App::loop);
    // The face has the first tenth of the bar: 300 of 1200 bytes reports 2.5.
    connections_.push_back(faceLoader_->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [this](rt::ProgressEvent& e) {
        // A download of unknown size has no percent yet.
        if (e.bytesTotal() > 0)
            progress(static_cast<double>(e.bytesLoaded()) / static_cast<double>(e.bytesTotal()) * 10);
    }));
    connections_.push_back(faceLoader_->on("complete", [this](rt::Event&) {
        App::currentfaceBmp = faceLoader_->bitmapData();
        loadModels();
    }));
    connections_.push_back(faceLoader_->on<rt::IOErrorEvent>("ioError", [this](rt::IOErrorEvent& e) {
        JDebuger::trace(e.type(), e.text());
        AvatarUtils::getDefaultFaceBmp();
        loadModels();
    }));
    faceLoader_->load(address, *App::http);
}

// Queues each model file the dress needs that is neither cached nor given up. It runs again after
// a failure, so it rebuilds the queue and its bookkeeping from the start.
void AvatarLoad::loadModels()
{
    rt::PhaseTrace::mark("model reads start");
    connections_.clear();
    App::loader = std::make_shared<QueueLoader>();
    const std::string s = sexLetter();
    queuedModels_ = false;
    queued_.clear();
    auto add = [&](const std::string& folder, const std::optional<std::string>& name) {
        if (!name || App::Array_char.count(*name))
            return;
        const std::string path = "assets/" + s + "/" + folder + "/" + *name + ".m3d";
        if (givenUp_.count(path))
            return;
        // Added without a separate key: modelFailed() and cacheModels() find the loaded objects by
        // this path.
        App::loader->add(path);
        queued_.push_back(path);
        queuedModels_ = true;
    };
    add("model", info_.face);
    add("model", info_.hair);
    add("model", info_.sex.value_or("") + "facePlane");
    // A suit takes the place of both clothes, so their models are requested only without one.
    if (!hasSuit()) {
        add("model", modelOf(info_.yifu));
        add("model", modelOf(info_.kuzi));
    } else {
        add("model", info_.suit);
    }
    if (!AvatarUtils::isNull(info_.shoe))
        add("model", modelOf(info_.shoe));
    if (info_.motion) {
        add("motion", info_.motion);
        add("motion", *info_.motion + "_v");
    }
    // With nothing to fetch there is no completion to wait for, so the next step is called
    // directly.
    if (!queuedModels_) {
        loadPictures();
        return;
    }
    connections_.push_back(App::loader->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [this](rt::ProgressEvent& e) {
        // bytesLoaded is used as a percentage here: 50 reports 45, and 100 reports 80, where the
        // pictures take over.
        progress(static_cast<double>(e.bytesLoaded()) * 0.7 + 10);
    }));
    connections_.push_back(App::loader->on(QueueLoader::COMPLETE, [this](rt::Event&) { modelsArrived(); }));
    connections_.push_back(
        App::loader->on<rt::IOErrorEvent>(QueueLoader::IO_ERROR, [this](rt::IOErrorEvent& e) { modelFailed(e.text()); }));
    App::loader->load();
}

// Keeps the models that did arrive, marks the failed file and starts another round for the rest.
void AvatarLoad::modelFailed(const std::string& why)
{
    connections_.clear();
    auto queue = App::loader;
    if (!queue)
        return;
    // Must come before clear(), so that the next round finds the finished files in the cache.
    cacheModels(*queue);
    // The queue fetches in order and stops at the file it gave up on: the
    // first one that did not finish.
    for (const std::string& path : queued_)
        if (!queue->getObjects().count(path)) {
            // With files A, B and C queued and only A finished, B is given up; the next round
            // skips A and B and asks for C.
            givenUp_.insert(path);
            break;
        }
    queue->clear();
    JDebuger::trace("AvatarLoad: going on without a model file: " + why);
    // The files after it were never asked for: a new queue asks for them.
    std::weak_ptr<bool> alive = alive_;
    // The new round replaces App::loader, so it starts from the loop and not inside the
    // notification of the old queue.
    App::loop->post([this, alive] {
        auto token = alive.lock();
        if (token && *token)
            loadModels();
    });
}

void AvatarLoad::cacheModels(const QueueLoader& queue)
{
    for (const auto& [path, loader] : queue.getObjects()) {
        const std::string key = AvatarUtils::getName(path);
        auto tree = loader->object();
        if (!tree)
            continue;
        // "wmocy_a000" is a plain motion and goes into the cache untouched; its companion
        // "wmocy_a000_v" has meshes to prepare, as the body parts do.
        const bool plainMotion = key.size() >= 3 && key.substr(1, 2) == "mo" && !key.ends_with("_v");
        if (!plainMotion) {
            tree->visit([](rt::Node& node) {
                if (node.isMesh())
                    Scene3DUtil::avatarInit(static_cast<rt::Mesh&>(node));
            });
            AvatarUtils::setBodyTexture(*tree);
        }
        App::Array_char[key] = tree;
    }
}

void AvatarLoad::modelsArrived()
{
    rt::PhaseTrace::mark("models read and parsed");
    connections_.clear();
    // Keep the queue alive while it is cleared: it may be the one dispatching.
    auto queue = App::loader;
    if (queue) {
        cacheModels(*queue);
        queue->clear();
    }
    loadPictures();
}

// Collects the variants that need a picture of their own. Shoes count with or without a suit, the
// two clothes only without one.
void AvatarLoad::loadPictures()
{
    pictureCodes_.clear();
    if (!hasSuit()) {
        if (isVariant(info_.yifu))
            pictureCodes_.push_back(*info_.yifu);
        if (isVariant(info_.kuzi))
            pictureCodes_.push_back(*info_.kuzi);
    }
    if (isVariant(info_.shoe))
        pictureCodes_.push_back(*info_.shoe);
    pictureCount_ = pictureCodes_.size();
    if (pictureCodes_.empty()) {
        assemble();
        return;
    }
    fetchNextPicture();
}

// Fetches the picture at the front of the list, one at a time; the list must not be empty.
void AvatarLoad::fetchNextPicture()
{
    const std::string code = pictureCodes_.front();
    AssetFetch::PictureCallbacks callbacks;
    callbacks.onPicture = [this, code](std::shared_ptr<rt::BitmapData> picture) { pictureDone(code, std::move(picture)); };
    // A failure is reported as a null picture, so the count still advances and the part keeps its
    // model's texture.
    callbacks.onFailed = [this, code](const std::string& why) {
        JDebuger::trace("AvatarLoad: assembling without the picture of " + code + ": " + why);
        pictureDone(code, nullptr);
    };
    pictureFetch_ = AssetFetch::picture("assets/" + sexLetter() + "/texture/" + code + ".png", std::move(callbacks));
}

void AvatarLoad::pictureDone(const std::string& code, std::shared_ptr<rt::BitmapData> picture)
{
    pictureCodes_.erase(pictureCodes_.begin());
    const std::size_t received = pictureCount_ - pictureCodes_.size();
    // Stored under characters 2 to 5 of the code, for example "shoe"; assemble() looks it up with
    // the same part of the code.
    if (picture)
        pictures_[code.substr(1, 4)] = std::move(picture);
    // With three pictures the first reports about 86.7, the second 93.3 and the last 100.
    progress(static_cast<double>(received) / static_cast<double>(pictureCount_) * 20 + 80);
    // The fetch that called us stays until the next one replaces it, so that
    // one starts from the loop.
    std::weak_ptr<bool> alive = alive_;
    if (pictureCodes_.empty())
        assemble();
    else
        App::loop->post([this, alive] {
            auto token = alive.lock();
            if (token && *token)
                fetchNextPicture();
        });
}

// Fills App::bodys from the cache, then dresses the parts and attaches the motion. The order
// matters: pictures and keyframes are applied to parts that must already be in their slots. A
// model that never arrived leaves a null slot.
void AvatarLoad::assemble()
{
    rt::PhaseTrace::mark("pictures");
    const std::string dressSex = info_.sex.value_or("");
    App::bodys["facePlane"] = cached(dressSex + "facePlane");
    App::bodys["face"] = cached(info_.face);
    App::bodys["hair"] = cached(info_.hair);
    if (!hasSuit()) {
        App::bodys["yifu"] = cached(modelOf(info_.yifu));
        App::bodys["kuzi"] = cached(modelOf(info_.kuzi));
    } else {
        App::bodys["suit"] = cached(info_.suit);
    }
    if (!AvatarUtils::isNull(info_.shoe))
        App::bodys["shoe"] = cached(modelOf(info_.shoe));

    struct Slot {
        const char* key;
        const std::optional<std::string>& code;
    };
    for (const Slot& slot : {Slot{"yifu", info_.yifu}, Slot{"kuzi", info_.kuzi}, Slot{"shoe", info_.shoe}}) {
        // Under a suit the clothes are not in use, so only the shoes can still need a variant
        // picture.
        if (!isVariant(slot.code) || (hasSuit() && std::string(slot.key) != "shoe"))
            continue;
        const auto part = App::bodys[slot.key];
        const auto picture = pictures_.find(slot.code->substr(1, 4));
        if (!part || picture == pictures_.end())
            continue;
        // Mesh node and material both carry the model's name, not the variant's.
        const std::string model = AvatarUtils::getDressModel(*slot.code);
        auto material = part->findMaterial(model);
        rt::Node* node = part->find(model);
        if (material && node)
            AvatarUtils::set_tex(*material, *picture->second, *node, *slot.code + ".png");
        else
            JDebuger::trace("AvatarLoad: " + *slot.code + " has no node and material " + model);
    }

    AvatarUtils::setGlassesTextures();
    AvatarUtils::setTongueTextures();
    if (App::currentfaceBmp)
        AvatarUtils::setFaceTexture(*App::currentfaceBmp, AvatarUtils::faceName());

    App::motionNow = BackVo::backToMotionVO(info_.motion.value_or(""));
    if (App::scene) {
        if (auto companion = cached(App::motionNow->id + "_v")) {
            App::scene->addChild(companion);
            // The view starts where the motion's own camera stands. World space is used so that
            // the transforms of the nodes above "cam_1" count too.
            if (rt::Node* cam = companion->find("cam_1"))
                App::scene->camera()->copyTransformFrom(*cam, rt::Space::World);
        }
    }
    AvatarUtils::appendMotion();
    auto hair = App::bodys["hair"];
    App::mesh = hair ? AvatarUtils::getMesh3D(*hair) : nullptr;
    if (App::scene && !Scene3DUtil::backgroundPlane(*App::scene))
        Scene3DUtil::makeBackgroundPlane(*App::scene);
    rt::PhaseTrace::mark("textures and motion");
    // The parts go to the GPU during the wait, not in the first frame they show in.
    // The 3D view goes on screen with them: until now it would paint only its clear
    // colour, the stage's own, and its first drawing (the multisampled targets and
    // their first resolve) would hold the loop before the wait instead of in it.
    if (App::scene) {
        for (const auto& [key, part] : App::bodys)
            App::scene->prepare(part);
        if (App::showScene3D)
            App::showScene3D(App::scene);
    }

    std::weak_ptr<bool> alive = alive_;
    if (!App::loop) {
        enter();
        return;
    }
    // The handle is kept so that the destructor can cancel the wait.
    enterTimer_ = App::loop->setTimeout(kEnterDelayMs, [this, alive] {
        auto token = alive.lock();
        if (token && *token)
            enter();
    });
}

void AvatarLoad::enter()
{
    rt::PhaseTrace::mark("avatar enters");
    // Slots whose model is missing are null and are passed over.
    if (App::scene)
        for (const auto& [key, part] : App::bodys)
            if (part)
                App::scene->addChild(part);
    // The plane enters the scene hidden, so the 3D head is what shows at first.
    if (auto plane = App::bodys["facePlane"])
        plane->setVisible(false);
    AvatarUtils::playAnimation();
    if (!givenUp_.empty())
        Toast::show(kFailedText, kFailedToastMs);
    // Sent last, when the parts are in the scene and the motion has been started.
    LoadEvent event(LoadEvent::LOAD_COMPLETE, 100);
    dispatchEvent(event);
}

}  // namespace tovira
