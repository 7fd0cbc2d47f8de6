/*
 * Replaces the standing avatar with the other sex's default one. sexChange() clears the scene,
 * flips App::sex, publishes the new dress and starts a load; loadComplete() then drops that load.
 * Synchronisation stays off and the overlay held between the two.
 */
#include "app/main/status/ChangeSexHandle.h"

#include "app/App.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/vo/RoleVO.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

ChangeSexHandle::ChangeSexHandle() = default;

ChangeSexHandle::~ChangeSexHandle() = default;

RoleVO ChangeSexHandle::newDress(const std::string& s, const std::optional<std::string>& realFace)
{
    RoleVO dress = AvatarUtils::defaultDress(s);
    // Without the sex letter, as the change has always written it; every reader
    // takes a code ending in "0000" as no glasses.
    dress.glasses = "glasses_0000";
    dress.bg.reset();
    dress.realFace = realFace;
    return dress;
}

void ChangeSexHandle::init()
{
    MainView::removeStartPage();
    MainView::mainUIShow(true);
    auto main = MainView::uiMain();
    if (!main)
        return;
    main->setSexToggle();
    main->changeUI();
    sexChange_ = main->on("sexChange", [this](rt::Event&) { sexChange(); });
}

void ChangeSexHandle::sexChange()
{
    App::motionSynchroEnabled = false;
    // Copied before App::me_info is replaced below, because the stored face is still needed for
    // the new dress.
    const RoleVO worn = App::me_info ? *App::me_info : RoleVO{};
    // An unset sex compares unequal to "w" and therefore becomes "w".
    App::sex = App::sex == "w" ? "m" : "w";
    // Shown in both face modes: a 2D-mode hide on the cached head must not
    // carry over to the new avatar.
    if (auto face = App::bodys["face"])
        face->setVisible(true);
    MainView::holdProgressBar(true);
    AvatarUtils::clearScene();
    if (App::motionNow)
        if (auto it = App::Array_char.find(App::motionNow->id + "_v"); it != App::Array_char.end() && it->second)
            it->second->removeFromParent();
    App::me_info = std::make_shared<RoleVO>(newDress(*App::sex, worn.realFace));
    // A change during a running load replaces that load, and assigning the two connections drops
    // its listeners.
    load_ = std::make_shared<AvatarLoad>();
    progress_ = load_->on<LoadEvent>(LoadEvent::LOAD_PROGRESS,
                                     [](LoadEvent& e) { MainView::progressValue(e.percent()); });
    complete_ = load_->on(LoadEvent::LOAD_COMPLETE, [this](rt::Event&) { loadComplete(); });
    load_->start(*App::me_info);
    if (auto main = MainView::uiMain())
        main->changeUI();
}

void ChangeSexHandle::loadComplete()
{
    // Runs inside the load's own LOAD_COMPLETE dispatch; retainForDispatch() keeps the object
    // alive until that dispatch ends, although load_ lets go here.
    progress_.disconnect();
    complete_.disconnect();
    load_.reset();
    MainView::holdProgressBar(false);
    MainView::removeProgressBar();
    App::motionSynchroEnabled = true;
}

}  // namespace tovira
