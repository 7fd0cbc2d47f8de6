/*
 * Carries one choice from handle to finish as a shared Change, so that later callbacks work from
 * what was worn when the choice was made. A change of picture alone ends in
 * CommonHandle::pictureChanged. Any other goes through modelsReady and scheduleSwap to finish,
 * skipping the download when the models are cached. The timer, fetch and connections kept here
 * belong to the latest choice, and handle drops them before it starts another.
 */
#include "app/main/figure/DressHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/loaders/AssetFetch.h"
#include "app/main/figure/CommonHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/Node.h"

namespace tovira {

DressHandle::DressHandle(std::string name) : name_(std::move(name)) {}

DressHandle::~DressHandle() = default;

void DressHandle::handle(const std::string& chosen, const std::string& filePath)
{
    // "fyifu_0012" has one underscore and is a plain model; "fyifu_0012_03" has two and is a
    // variant.
    const int underscores = AvatarUtils::getMatchAmount(chosen, "_");
    if (underscores < 1 || underscores > 2) {
        JDebuger::trace(name_ + ": ignoring " + chosen);
        return;
    }
    timer_.cancel();
    fetch_.reset();
    queue_.clear();
    AvatarUtils::stopMotion();

    auto change = std::make_shared<Change>();
    change->slot = slotOf(chosen);
    auto* worn = CommonHandle::slot(change->slot);
    // With "fyifu_0012" worn and chosen again, the code becomes "fyifu_0000", the bare part. The
    // variant test below must therefore read change->code, not chosen.
    change->code = worn && *worn == chosen ? CommonHandle::sexLetter() + change->slot + "_0000" : chosen;
    change->variant = AvatarUtils::getMatchAmount(change->code, "_") == 2;
    change->model = change->variant ? AvatarUtils::getDressModel(change->code) : change->code;
    change->overSuit = App::bodys["suit"] != nullptr;
    change->noShoes = App::bodys["shoe"] == nullptr;
    code_ = change->code;
    filePath_ = filePath;
    slot_ = change->slot;

    MainView::addProgressBar();
    if (pictureOnly(*change)) {
        fetch_ = CommonHandle::fetchVariant(change->code, 0, [change](std::shared_ptr<rt::BitmapData> picture) {
            CommonHandle::pictureChanged(change->slot, change->code, change->model, *picture);
        });
        return;
    }
    // Must come before anything is queued: it replaces the queue and resets the flag tested below.
    CommonHandle::init();
    queueOthers(*change, filePath);
    CommonHandle::loadm3d(change->model, filePath);
    if (!CommonHandle::isNeedLoadf3d) {
        modelsReady(change);
        return;
    }
    auto self = shared_from_this();
    // Models fill the first half of the bar, in whole numbers: 75 percent shows as 37.
    queue_ = CommonHandle::download([](int percent) { MainView::progressValue(percent / 2); },
                                    [self, change] { self->modelsReady(change); });
}

// The handler owns its fetch, so the fetch's callbacks hold it weakly.
void DressHandle::modelsReady(const std::shared_ptr<Change>& change)
{
    queue_.clear();
    if (!change->variant) {
        scheduleSwap(change);
        return;
    }
    std::weak_ptr<DressHandle> weak = weak_from_this();
    fetch_ = CommonHandle::fetchVariant(change->code, 50, [weak, change](std::shared_ptr<rt::BitmapData> picture) {
        change->picture = std::move(picture);
        if (auto self = weak.lock())
            self->scheduleSwap(change);
    });
}

void DressHandle::scheduleSwap(const std::shared_ptr<Change>& change)
{
    auto self = shared_from_this();
    if (!App::loop) {
        finish(change);
        return;
    }
    timer_ = App::loop->setTimeout(kSwapDelayMs, [self, change] { self->finish(change); });
}

void DressHandle::finish(const std::shared_ptr<Change>& change)
{
    // The download reports success for the queue as a whole, so this model is still checked before
    // anything worn is touched.
    auto model = CommonHandle::cached(change->model);
    if (!model) {
        CommonHandle::loadFailed("no model " + change->model + " for " + change->code);
        return;
    }
    swap(*change, model);
    if (change->variant && change->picture)
        CommonHandle::putPicture(*model, change->model, *change->picture, change->code + ".png");
    // Runs after swap, so the new part is already in App::bodys and joins the shared "temp" pass.
    CommonHandle::play_motionTemp();
    MainView::removeProgressBar();
    CommonHandle::saveDress();
}

}  // namespace tovira
