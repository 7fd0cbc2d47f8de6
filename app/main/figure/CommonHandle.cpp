/*
 * Holds the steps the handlers string together: init gives a fresh queue, loadm3d fills it,
 * download runs it and puts the models in App::Array_char, and putOn moves them from there into
 * App::bodys and the scene. App::bodys maps a slot to its worn part and may hold empty entries, so
 * loops over it test for null. After a model swap, play_motionTemp brings the parts back into
 * step; after a change of picture alone, resumeParts is enough. The worn dress in App::me_info is
 * written separately, through slot.
 */
#include "app/main/figure/CommonHandle.h"

#include "app/App.h"
#include "app/ambrook/ui/Toast.h"
#include "app/core/JDebuger.h"
#include "app/loaders/AssetFetch.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/load/AvatarLoad.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "runtime/core/Loop.h"
#include "runtime/display/BitmapData.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <cmath>

namespace tovira {

namespace {

// The one wait for the end of "temp" and the restart after it.
rt::ScopedConnection tempEnd;
// Belongs with tempEnd: both are dropped when a new wait begins, or an old timer would restart the
// motion in the middle of the new pass.
rt::TimerHandle restart;

}  // namespace

void CommonHandle::init()
{
    App::loader = std::make_shared<QueueLoader>();
    isNeedLoadf3d = false;
}

void CommonHandle::loadm3d(const std::string& filename, const std::string& filePath)
{
    // A cached model leaves isNeedLoadf3d alone. If the flag is still false after all names are
    // queued, the caller can skip the download.
    if (App::Array_char.count(filename))
        return;
    if (!App::loader)
        init();
    App::loader->add("assets/" + sexLetter() + "/" + filePath + "/" + filename + ".m3d");
    isNeedLoadf3d = true;
}

void CommonHandle::takeIn(QueueLoader& queue)
{
    // The models must be read out before clear empties the queue.
    AvatarLoad::cacheModels(queue);
    queue.clear();
}

std::vector<rt::ScopedConnection> CommonHandle::download(std::function<void(int)> onPercent,
                                                        std::function<void()> done)
{
    std::vector<rt::ScopedConnection> connections;
    const std::shared_ptr<QueueLoader> queue = App::loader;
    if (!queue)
        return connections;
    // The listeners sit on the queue itself, so a strong pointer in them would keep it alive
    // through its own callbacks.
    std::weak_ptr<QueueLoader> weak = queue;
    // Each outcome is heard once: the first one drops every listener.
    auto heard = std::make_shared<bool>(false);
    connections.emplace_back(queue->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [onPercent, heard](rt::ProgressEvent& e) {
        if (!*heard && onPercent)
            onPercent(static_cast<int>(e.bytesLoaded()));
    }));
    connections.emplace_back(queue->on(QueueLoader::COMPLETE, [weak, done, heard](rt::Event&) {
        if (*heard)
            return;
        *heard = true;
        // Taken in before done runs, because done goes on to look the models up in the cache.
        if (auto q = weak.lock())
            takeIn(*q);
        if (done)
            done();
    }));
    connections.emplace_back(queue->on<rt::IOErrorEvent>(QueueLoader::IO_ERROR, [weak, heard](rt::IOErrorEvent& e) {
        if (*heard)
            return;
        *heard = true;
        if (auto q = weak.lock())
            q->clear();
        loadFailed(e.text());
    }));
    // Started after the listeners are attached, so an outcome reported during load is heard too.
    queue->load();
    return connections;
}

void CommonHandle::play_motionTemp()
{
    tempEnd = {};
    restart.cancel();
    const std::shared_ptr<rt::Mesh> clock = App::mesh;
    // App::mesh serves as the clock: its frame and its label for the motion set the range for the
    // other parts.
    const std::optional<rt::Label> motion =
        clock && App::motionNow ? clock->label(App::motionNow->id) : std::nullopt;
    if (!motion) {
        AvatarUtils::playAnimation();
        return;
    }
    // With the clock at frame 37.6 and a motion ending at 120, "temp" runs from 37 to 120. The
    // fraction is dropped so that all parts start on the same whole frame.
    const rt::Label temp{"temp", static_cast<int>(std::trunc(clock->currentFrame())), motion->to};
    for (const auto& [key, part] : App::bodys) {
        if (!part)
            continue;
        part->addLabel(temp);
        part->gotoAndPlay(temp.name, rt::PlayMode::Once);
    }
    tempEnd = clock->onAnimationComplete([](rt::Node& node) {
        // The clock reports the end of other animations here too; only the end of "temp" may start
        // the motion again.
        if (!node.currentLabel() || node.currentLabel()->name != "temp")
            return;
        tempEnd = {};
        if (!App::loop) {
            AvatarUtils::playAnimation();
            return;
        }
        restart = App::loop->setTimeout(kRestartDelayMs, [] { AvatarUtils::playAnimation(); });
    });
}

std::shared_ptr<rt::Node> CommonHandle::cached(const std::string& name)
{
    auto it = App::Array_char.find(name);
    return it == App::Array_char.end() ? nullptr : it->second;
}

void CommonHandle::appendMotion(rt::Node& model)
{
    if (!App::motionNow)
        return;
    // Motions are cached in the same map as the models, under the motion's id. One that is not
    // cached yet leaves the model without its keyframes.
    if (auto motion = cached(App::motionNow->id))
        model.appendAnimation(*motion, App::motionNow->id);
}

void CommonHandle::removePart(const std::string& key)
{
    auto it = App::bodys.find(key);
    if (it == App::bodys.end() || !it->second)
        return;
    // This copy keeps the node alive through the two calls below, since the map may have held the
    // last other reference.
    const auto part = it->second;
    it->second.reset();
    part->removeAnimationTree();
    part->removeFromParent();
}

void CommonHandle::putOn(const std::string& key, const std::shared_ptr<rt::Node>& model)
{
    // A null model leaves the worn part in place, so a failed lookup does not empty the slot.
    if (!model)
        return;
    auto& worn = App::bodys[key];
    if (worn == model) {
        // Taking it off after giving it the motion would leave it frozen in its rest pose.
        model->removeAnimationTree();
    } else {
        removePart(key);
        App::bodys[key] = model;
    }
    // In both branches the old keyframes are gone by now, so a part put on again does not collect
    // the motion twice.
    appendMotion(*model);
    if (App::scene && model->parent() != App::scene.get())
        App::scene->addChild(model);
}

std::unique_ptr<AssetFetch> CommonHandle::fetchVariant(const std::string& code, double fromPercent,
                                                       std::function<void(std::shared_ptr<rt::BitmapData>)> onPicture)
{
    AssetFetch::PictureCallbacks callbacks;
    callbacks.onProgress = [fromPercent](std::uint64_t loaded, std::uint64_t total) {
        // Scales the fetch into what is left of the bar: from 50, a picture 40 percent loaded
        // shows 50 + 40 * 50 / 100 = 70.
        MainView::progressValue(static_cast<int>(fromPercent + AssetFetch::percent(loaded, total) * (100 - fromPercent) / 100));
    };
    callbacks.onPicture = std::move(onPicture);
    callbacks.onFailed = [](const std::string& why) { loadFailed(why); };
    return AssetFetch::picture("assets/" + sexLetter() + "/texture/" + code + ".png", std::move(callbacks));
}

void CommonHandle::putPicture(rt::Node& part, const std::string& model, const rt::BitmapData& picture,
                              const std::string& pictureName)
{
    // The node and its material share the model's name and both are needed. If either is missing,
    // the part keeps its old picture and a trace is written.
    auto material = part.findMaterial(model);
    rt::Node* node = part.find(model);
    if (material && node)
        AvatarUtils::set_tex(*material, picture, *node, pictureName);
    else
        JDebuger::trace("dressing: " + part.name() + " has no node and material " + model);
}

void CommonHandle::pictureChanged(const std::string& key, const std::string& code, const std::string& model,
                                  const rt::BitmapData& picture)
{
    if (auto part = App::bodys[key])
        putPicture(*part, model, picture, code + ".png");
    MainView::removeProgressBar();
    // A part stopped inside a pass played once finishes that pass once, so its
    // end still restarts the motion.
    resumeParts();
    if (auto* worn = slot(key))
        *worn = code;
    saveDress();
}

std::optional<std::string>* CommonHandle::slot(const std::string& name)
{
    // The result points into App::me_info, so use it at once and do not keep it past a change of
    // dress. It is null without a dress or for an unknown name.
    RoleVO* info = App::me_info.get();
    if (!info)
        return nullptr;
    if (name == "hair")
        return &info->hair;
    if (name == "face")
        return &info->face;
    if (name == "yifu")
        return &info->yifu;
    if (name == "kuzi")
        return &info->kuzi;
    if (name == "suit")
        return &info->suit;
    if (name == "shoe")
        return &info->shoe;
    if (name == "glasses")
        return &info->glasses;
    if (name == "bg")
        return &info->bg;
    if (name == "motion")
        return &info->motion;
    return nullptr;
}

std::string CommonHandle::sexLetter()
{
    return App::sex.value_or("");
}

void CommonHandle::resumeParts()
{
    for (const auto& [key, part] : App::bodys)
        if (part)
            part->resume();
}

void CommonHandle::loadFailed(const std::string& why)
{
    JDebuger::trace("dressing: " + why);
    MainView::removeProgressBar();
    resumeParts();
    Toast::show(kFailedText, kFailedToastMs);
}

void CommonHandle::saveDress()
{
    // Before the main screen exists, the change stays in App::me_info only.
    if (auto ui = MainView::uiMain())
        ui->saveDressHandler();
}

}  // namespace tovira
