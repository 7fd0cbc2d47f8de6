/*
 * Brings up the avatar scene in stages driven by callbacks. The constructor starts the motion
 * configuration, configured() then starts the avatar load, and loadComplete() removes the overlay
 * and installs the handlers. Motion synchronisation is switched off at the first stage and on
 * again at the last.
 */
#include "app/main/MainScene.h"

#include "app/App.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/main/load/MotionEffectConfig.h"
#include "app/main/status/ChangeSexHandle.h"
#include "app/main/status/EnterPhotoHandle.h"
#include "app/utils/MotionUtils.h"
#include "app/utils/RotateUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"

#include <stdexcept>

namespace tovira {

MainScene::MainScene()
{
    if (!App::stage || !App::scene || !App::me_info)
        throw std::logic_error("MainScene::MainScene(): App::stage, App::scene and App::me_info must be set first");
    App::motionSynchroEnabled = false;
    // Held for the whole load: a list answer in the meantime must not uncover a half-built avatar.
    MainView::holdProgressBar(true);
    config_ = std::make_unique<MotionEffectConfig>([this] { configured(); });
    rotate_ = std::make_unique<RotateUtils>(*App::stage);
    motion_ = std::make_unique<MotionUtils>();
}

// Defined here because the unique_ptr members need complete types to destroy, and the header only
// declares them.
MainScene::~MainScene() = default;

void MainScene::configured()
{
    config_.reset();
    load_ = std::make_shared<AvatarLoad>();
    // Both listeners are connected before start(), so no event of the load can be missed.
    progress_ = load_->on<LoadEvent>(LoadEvent::LOAD_PROGRESS,
                                     [](LoadEvent& e) { MainView::progressValue(e.percent()); });
    complete_ = load_->on(LoadEvent::LOAD_COMPLETE, [this](rt::Event&) { loadComplete(); });
    load_->start(*App::me_info);
}

void MainScene::loadComplete()
{
    progress_.disconnect();
    complete_.disconnect();
    load_.reset();
    MainView::holdProgressBar(false);
    MainView::removeProgressBar();
    changeSex_ = std::make_unique<ChangeSexHandle>();
    changeSex_->init();
    enterPhoto_ = std::make_unique<EnterPhotoHandle>(*this);
    enterPhoto_->init();
    // Turned on only after both handlers have been initialised.
    App::motionSynchroEnabled = true;
    if (UIMain::recordFlag("isGuide"))
        MainView::showGuide(2);
}

}  // namespace tovira
