/*
 * Replaces the hair or face model of the avatar in three steps: handle() finds or downloads the
 * model, schedule() waits delay_ milliseconds, and swap() puts it on, restores what belongs to
 * that part, records the code and saves. Cached and downloaded models differ only in the delay and
 * the overlay. The callbacks hold a shared pointer to the handler, so it must be owned by a
 * shared_ptr.
 */
#include "app/main/figure/ModelHandle.h"

#include "app/App.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

void ModelHandle::handle(const std::string& code, const std::string& filePath)
{
    const std::string slot = code.substr(1, 4);
    auto* worn = CommonHandle::slot(slot);
    // A null slot pointer means the code names no field of the dress; an empty optional means
    // nothing is worn there, and the change goes on.
    if (!worn || (*worn && **worn == code))
        return;
    timer_.cancel();
    code_ = code;
    filePath_ = filePath;
    if (App::Array_char.count(code)) {
        delay_ = kCachedDelayMs;
        schedule(code);
        return;
    }
    MainView::addProgressBar();
    delay_ = kDownloadDelayMs;
    App::loader = std::make_shared<QueueLoader>();
    App::loader->add("assets/" + CommonHandle::sexLetter() + "/" + filePath + "/" + code + ".m3d", code);
    auto self = shared_from_this();
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent); },
                                    [self, code] { self->schedule(code); });
}

void ModelHandle::schedule(const std::string& code)
{
    auto self = shared_from_this();
    if (!App::loop) {
        swap(code);
        return;
    }
    timer_ = App::loop->setTimeout(delay_, [self, code] { self->swap(code); });
}

void ModelHandle::swap(const std::string& code)
{
    const std::string slot = code.substr(1, 4);
    auto model = CommonHandle::cached(code);
    if (!model)
        return;
    CommonHandle::putOn(slot, model);
    if (slot == "face") {
        // The head that just came in is another model, so glasses, face picture and tongue have to
        // be put on it again.
        AvatarUtils::setGlassesTextures();
        if (App::currentfaceBmp)
            AvatarUtils::setFaceTexture(*App::currentfaceBmp, AvatarUtils::faceName());
        AvatarUtils::setTongueTextures();
        // A cached head keeps the visibility its last use left; it is the one
        // shown unless the face plane stands in for it.
        auto plane = App::bodys["facePlane"];
        model->setVisible(!(plane && plane->visible() && plane->parent()));
    } else if (slot == "hair") {
        App::mesh = AvatarUtils::getMesh3D(*model);
    }
    CommonHandle::play_motionTemp();
    // The code is recorded only now that the model is on, and before saveDress(), so the save
    // holds the new part.
    if (auto* worn = CommonHandle::slot(slot))
        *worn = code;
    MainView::removeProgressBar();
    CommonHandle::saveDress();
}

}  // namespace tovira
