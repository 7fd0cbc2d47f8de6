#include "app/main/figure/ClothesHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/loaders/AssetFetch.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

ClothesHandle::ClothesHandle() = default;
ClothesHandle::~ClothesHandle() = default;

struct ClothesHandle::Change {
    std::string code;
    std::string slot;
    std::string other;
    std::string model;
    bool variant = false;
    bool overSuit = false;
    bool noShoes = false;
    std::shared_ptr<rt::BitmapData> picture;
};

void ClothesHandle::handle(const std::string& chosen, const std::string& filePath)
{
    const int underscores = AvatarUtils::getMatchAmount(chosen, "_");
    if (underscores < 1 || underscores > 2) {
        JDebuger::trace("ClothesHandle: ignoring " + chosen);
        return;
    }
    timer_.cancel();
    fetch_.reset();
    queue_.clear();
    AvatarUtils::stopMotion();

    auto change = std::make_shared<Change>();
    const std::string s = CommonHandle::sexLetter();
    change->slot = chosen.substr(1, 4);
    change->other = change->slot == "yifu" ? "kuzi" : "yifu";
    auto* worn = CommonHandle::slot(change->slot);
    change->code = worn && *worn == chosen ? s + change->slot + "_0000" : chosen;
    change->variant = AvatarUtils::getMatchAmount(change->code, "_") == 2;
    change->model = change->variant ? AvatarUtils::getDressModel(change->code) : change->code;
    change->overSuit = App::bodys["suit"] != nullptr;
    change->noShoes = App::bodys["shoe"] == nullptr;
    code_ = change->code;
    filePath_ = filePath;
    slot_ = change->slot;
    picture_.reset();

    MainView::addProgressBar();
    const auto part = App::bodys[change->slot];
    if (!change->overSuit && change->variant && part && part->name() == change->model) {
        textureOnly(change);
        return;
    }
    CommonHandle::init();
    if (change->overSuit) {
        CommonHandle::loadm3d(s + change->other + "_0000", filePath);
        if (change->noShoes)
            CommonHandle::loadm3d(s + "shoe_0000", filePath);
    }
    CommonHandle::loadm3d(change->model, filePath);
    if (!CommonHandle::isNeedLoadf3d) {
        modelsReady(change);
        return;
    }
    auto self = shared_from_this();
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent / 2); },
                                    [self, change] { self->modelsReady(change); });
}

// The handler owns its fetch, so the fetch's callbacks hold it weakly.
void ClothesHandle::textureOnly(const std::shared_ptr<Change>& change)
{
    std::weak_ptr<ClothesHandle> weak = weak_from_this();
    fetch_ = CommonHandle::fetchVariant(change->code, 0, [weak, change](std::shared_ptr<rt::BitmapData> picture) {
        if (auto self = weak.lock())
            self->picture_ = picture;
        CommonHandle::pictureChanged(change->slot, change->code, change->model, *picture);
    });
}

void ClothesHandle::modelsReady(const std::shared_ptr<Change>& change)
{
    queue_.clear();
    if (!change->variant) {
        scheduleSwap(change);
        return;
    }
    std::weak_ptr<ClothesHandle> weak = weak_from_this();
    fetch_ = CommonHandle::fetchVariant(change->code, 50, [weak, change](std::shared_ptr<rt::BitmapData> picture) {
        auto self = weak.lock();
        if (!self)
            return;
        change->picture = picture;
        self->picture_ = picture;
        self->scheduleSwap(change);
    });
}

void ClothesHandle::scheduleSwap(const std::shared_ptr<Change>& change)
{
    auto self = shared_from_this();
    if (!App::loop) {
        swap(change);
        return;
    }
    timer_ = App::loop->setTimeout(kSwapDelayMs, [self, change] { self->swap(change); });
}

void ClothesHandle::swap(const std::shared_ptr<Change>& change)
{
    const std::string s = CommonHandle::sexLetter();
    auto model = CommonHandle::cached(change->model);
    if (!model) {
        CommonHandle::loadFailed("no model " + change->model + " for " + change->code);
        return;
    }
    RoleVO& info = *App::me_info;
    auto* slot = CommonHandle::slot(change->slot);
    auto* other = CommonHandle::slot(change->other);
    if (change->overSuit) {
        const std::string bareOther = s + change->other + "_0000";
        CommonHandle::removePart("suit");
        CommonHandle::putOn(change->other, CommonHandle::cached(bareOther));
        CommonHandle::putOn(change->slot, model);
        if (change->noShoes) {
            CommonHandle::putOn("shoe", CommonHandle::cached(s + "shoe_0000"));
            info.shoe = s + "shoe_0000";
        }
        *slot = change->code;
        *other = bareOther;
    } else {
        *slot = change->code;
        CommonHandle::putOn(change->slot, model);
    }
    if (change->variant && change->picture)
        CommonHandle::putPicture(*model, change->model, *change->picture, change->code + ".png");
    info.suit = "0";
    CommonHandle::play_motionTemp();
    MainView::removeProgressBar();
    CommonHandle::saveDress();
}

}  // namespace tovira
