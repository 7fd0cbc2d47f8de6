#include "app/main/figure/ShoeHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/loaders/AssetFetch.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

ShoeHandle::ShoeHandle() = default;
ShoeHandle::~ShoeHandle() = default;

struct ShoeHandle::Change {
    std::string code;
    std::string model;
    bool variant = false;
    bool shoesWorn = false;
    std::shared_ptr<rt::BitmapData> picture;
};

void ShoeHandle::handle(const std::string& chosen, const std::string& filePath)
{
    const int underscores = AvatarUtils::getMatchAmount(chosen, "_");
    if (underscores < 1 || underscores > 2) {
        JDebuger::trace("ShoeHandle: ignoring " + chosen);
        return;
    }
    timer_.cancel();
    fetch_.reset();
    queue_.clear();
    AvatarUtils::stopMotion();

    const std::string s = CommonHandle::sexLetter();
    auto change = std::make_shared<Change>();
    change->code = App::me_info->shoe == chosen ? s + "shoe_0000" : chosen;
    change->variant = AvatarUtils::getMatchAmount(change->code, "_") == 2;
    change->model = change->variant ? AvatarUtils::getDressModel(change->code) : change->code;
    const auto worn = App::bodys["shoe"];
    change->shoesWorn = worn != nullptr;
    code_ = change->code;
    filePath_ = filePath;

    MainView::addProgressBar();
    if (worn && change->variant && worn->name() == change->model) {
        fetch_ = CommonHandle::fetchVariant(change->code, 0, [change](std::shared_ptr<rt::BitmapData> picture) {
            CommonHandle::pictureChanged("shoe", change->code, change->model, *picture);
        });
        return;
    }
    CommonHandle::init();
    CommonHandle::loadm3d(change->model, filePath);
    if (!change->shoesWorn)
        CommonHandle::loadm3d(s + "suit_0000", filePath);
    if (!CommonHandle::isNeedLoadf3d) {
        modelsReady(change);
        return;
    }
    auto self = shared_from_this();
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent / 2); },
                                    [self, change] { self->modelsReady(change); });
}

// The handler owns its fetch, so the fetch's callbacks hold it weakly.
void ShoeHandle::modelsReady(const std::shared_ptr<Change>& change)
{
    queue_.clear();
    if (!change->variant) {
        scheduleSwap(change);
        return;
    }
    std::weak_ptr<ShoeHandle> weak = weak_from_this();
    fetch_ = CommonHandle::fetchVariant(change->code, 50, [weak, change](std::shared_ptr<rt::BitmapData> picture) {
        change->picture = picture;
        if (auto self = weak.lock())
            self->scheduleSwap(change);
    });
}

void ShoeHandle::scheduleSwap(const std::shared_ptr<Change>& change)
{
    auto self = shared_from_this();
    if (!App::loop) {
        swap(change);
        return;
    }
    timer_ = App::loop->setTimeout(kSwapDelayMs, [self, change] { self->swap(change); });
}

void ShoeHandle::swap(const std::shared_ptr<Change>& change)
{
    const std::string s = CommonHandle::sexLetter();
    auto model = CommonHandle::cached(change->model);
    if (!model) {
        CommonHandle::loadFailed("no model " + change->model + " for " + change->code);
        return;
    }
    if (!change->shoesWorn) {
        CommonHandle::putOn("suit", CommonHandle::cached(s + "suit_0000"));
        App::me_info->suit = s + "suit_0000";
    }
    CommonHandle::putOn("shoe", model);
    if (change->variant && change->picture)
        CommonHandle::putPicture(*model, change->model, *change->picture, change->code + ".png");
    CommonHandle::play_motionTemp();
    App::me_info->shoe = change->code;
    MainView::removeProgressBar();
    CommonHandle::saveDress();
}

}  // namespace tovira
