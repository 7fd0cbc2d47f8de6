/*
 * Changes the motion the avatar plays, together with the companion model that belongs to it.
 * handle() settles which code is meant and makes sure a newly chosen motion has both files in
 * App::Array_char; switchTo() then takes the old companion out, sets the new motion in
 * App::motionNow and App::me_info, adds the new companion and starts playback after a delay. The
 * old motion is cleared before the new one is appended.
 */
#include "app/main/figure/MotionHandle.h"

#include "app/App.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/vo/BackVo.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

namespace tovira {

void MotionHandle::handle(const std::string& chosen, const std::string& filePath)
{
    std::string code = chosen;
    filePath_ = filePath;
    if (App::me_info->motion == code) {
        // With sex letter "w" this gives "wmocy_a000" and the companion "wmocy_a000_v". The idle
        // motion goes straight to the switch, with no download and no save.
        code = App::me_info->sex.value_or(CommonHandle::sexLetter()) + "mocy_a000";
        code_ = code;
        companionCode_ = code + "_v";
        switchTo(code);
        return;
    }
    code_ = code;
    companionCode_ = code + "_v";
    // Both files must be present; if one is missing, the download below asks for just that one.
    if (App::Array_char.count(code) && App::Array_char.count(code + "_v")) {
        switchTo(code);
        return;
    }
    MainView::addProgressBar();
    App::loader = std::make_shared<QueueLoader>();
    const std::string base = "assets/" + CommonHandle::sexLetter() + "/" + filePath + "/";
    // Only the files not cached: the other one is in Array_char already.
    if (!App::Array_char.count(code))
        App::loader->add(base + code + ".m3d", code);
    if (!App::Array_char.count(code + "_v"))
        App::loader->add(base + code + "_v.m3d", code + "_v");
    auto self = shared_from_this();
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent); }, [self, code] {
        self->queue_.clear();
        self->switchTo(code);
        MainView::removeProgressBar();
        CommonHandle::saveDress();
        if (UIMain::recordFlag("isGuide"))
            MainView::showGuide(5);
    });
}

void MotionHandle::switchTo(const std::string& code)
{
    // The companion in the scene need not be the one remembered: the avatar
    // load, the sex change and the photo mode put theirs in and take it out.
    if (auto remembered = companion_.lock(); remembered && remembered->parent())
        remembered->removeFromParent();
    if (App::scene) {
        // A copy of the list, because removeFromParent() changes the scene's children while the
        // loop runs.
        const auto children = App::scene->children();
        for (const auto& child : children)
            if (child->isModelRoot() && child->name().ends_with("_v"))
                child->removeFromParent();
    }
    AvatarUtils::clearMotion();
    App::motionNow = BackVo::backToMotionVO(code);
    App::me_info->motion = code;
    if (auto companion = CommonHandle::cached(code + "_v")) {
        if (App::scene)
            App::scene->addChild(companion);
        // Held still until the delayed start, so that it does not run ahead of the parts.
        companion->stop();
        companion_ = companion;
    }
    AvatarUtils::appendMotion();
    if (!App::loop) {
        AvatarUtils::playAnimation();
        return;
    }
    // The callback captures nothing, so it does not depend on this handler still being alive.
    App::loop->setTimeout(kStartDelayMs, [] { AvatarUtils::playAnimation(); });
}

}  // namespace tovira
