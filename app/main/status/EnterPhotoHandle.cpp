/*
 * Moves the app into the face-photo flow and back. show() finds the photo pose in App::Array_char
 * or downloads it, enter() rearranges the scene and starts the PhotoScene, and backFomPhotoScene()
 * puts the main screen and idle motion back. download_ and photoScene_ double as the busy state,
 * so each path must reset them before "Show" can work again.
 */
#include "app/main/status/EnterPhotoHandle.h"

#include "app/App.h"
#include "app/ambrook/ui/Toast.h"
#include "app/loaders/ModelLoader.h"
#include "app/main/load/AvatarLoad.h"
#include "app/loaders/QueueLoader.h"
#include "app/photo/PhotoScene.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/vo/BackVo.h"
#include "app/vo/RoleVO.h"

#include "runtime/core/ProgressEvent.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

EnterPhotoHandle::EnterPhotoHandle(MainScene& mainScene) : mainScene_(mainScene) {}

EnterPhotoHandle::~EnterPhotoHandle() = default;

void EnterPhotoHandle::init()
{
    if (auto main = MainView::uiMain())
        show_ = main->on("Show", [this](rt::Event&) { show(); });
}

void EnterPhotoHandle::show()
{
    if (photoScene_ || download_)
        return;
    // Remembered for the failed download, which must put back the value found here.
    const bool synchronised = App::motionSynchroEnabled;
    App::motionSynchroEnabled = false;
    const std::string s = App::sex.value_or("w");
    // For sex "w" the pose is "wmocy_a999", fetched from "assets/w/motion/wmocy_a999.m3d" and
    // cached under the bare pose name.
    const std::string pose = s + "mocy_a999";
    if (App::Array_char.count(pose)) {
        enter();
        return;
    }
    MainView::addProgressBar();
    download_ = std::make_shared<QueueLoader>();
    App::loader = download_;
    download_->add("assets/" + s + "/motion/" + pose + ".m3d", pose);
    downloading_.emplace_back(download_->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [](rt::ProgressEvent& e) {
        MainView::progressValue(static_cast<int>(e.bytesLoaded()));
    }));
    downloading_.emplace_back(download_->on(QueueLoader::COMPLETE, [this, pose](rt::Event&) {
        // The local copy keeps the queue alive until this handler returns, though download_ is
        // reset inside it. If the queue has no object for the pose, nothing is cached, yet the
        // flow is still entered.
        auto queue = download_;
        if (auto file = queue->getObjectByName(pose))
            App::Array_char[pose] = file->object();
        downloading_.clear();
        queue->clear();
        download_.reset();
        MainView::removeProgressBar();
        enter();
    }));
    // A pose that neither the package nor the server gives: the user stays on the main screen, told so,
    // rather than under an overlay that would never go; a later tap tries again.
    downloading_.emplace_back(download_->on<rt::IOErrorEvent>(QueueLoader::IO_ERROR, [this, synchronised](rt::IOErrorEvent& e) {
        App::trace("EnterPhotoHandle: the photo pose cannot be loaded: " + e.text());
        // enter() has not run at this point, so the scene, the motion and the main screen are
        // untouched and only the download, the flag and the overlay need undoing.
        auto queue = download_;
        downloading_.clear();
        queue->clear();
        download_.reset();
        App::motionSynchroEnabled = synchronised;
        MainView::removeProgressBar();
        Toast::show(AvatarLoad::kFailedText, AvatarLoad::kFailedToastMs);
    }));
    // Started only once the listeners are attached, so an outcome reported at once is not missed.
    download_->load();
}

void EnterPhotoHandle::enter()
{
    const std::string s = App::sex.value_or("w");
    if (auto face = App::bodys.find("face"); face != App::bodys.end() && face->second)
        if (rt::Node* glasses = face->second->find("glasses"))
            glasses->setVisible(false);
    if (App::scene)
        if (auto plane = Scene3DUtil::backgroundPlane(*App::scene))
            plane->setVisible(false);
    // The companion model is cached under the current motion's id plus "_v", so it must be taken
    // out before App::motionNow is replaced below.
    if (App::motionNow)
        if (auto it = App::Array_char.find(App::motionNow->id + "_v"); it != App::Array_char.end() && it->second)
            it->second->removeFromParent();
    AvatarUtils::clearMotion();
    if (App::me_info)
        App::me_info->motion = s + "mocy_a999";
    App::motionNow = BackVo::backToMotionVO(s + "mocy_a999");
    AvatarUtils::appendMotion();
    MainView::mainUIShow(false);
    if (App::scene)
        App::scene->setViewport(Scene3DUtil::photoViewport());
    // Stored before init(), so that a return called during init() finds the member to reset.
    photoScene_ = std::make_shared<PhotoScene>([this] { backFomPhotoScene(); });
    photoScene_->init();
}

void EnterPhotoHandle::backFomPhotoScene()
{
    const std::string s = App::sex.value_or("w");
    MainView::mainUIShow(true);
    MainView::changeToDefaultMotion();
    if (auto main = MainView::uiMain())
        main->refrushPhotos();
    if (UIMain::recordFlag("isGuide"))
        MainView::showGuide(3);
    // The flow that calls back holds itself while it does.
    photoScene_.reset();
    if (App::me_info)
        App::me_info->motion = s + "mocy_a000";
    // The dress and App::motionNow both get the idle code, "mmocy_a000" for sex "m", before the
    // motion is appended again and played.
    App::motionNow = BackVo::backToMotionVO(s + "mocy_a000");
    AvatarUtils::clearMotion();
    AvatarUtils::appendMotion();
    AvatarUtils::playAnimation();
    // Switched on whatever it was before show(), unlike after a failed download, which restores
    // the earlier value.
    App::motionSynchroEnabled = true;
    if (App::scene)
        App::scene->setViewport(Scene3DUtil::mainViewport());
}

}  // namespace tovira
