/*
 * Applies a face picture of the user's to the avatar, or returns to the built-in face when the
 * applied one is chosen again. setRealFace() checks what it needs, writes the new address into the
 * worn dress and hands the work to a Download, which fetches the picture and either applies and
 * saves it or restores the earlier address. A Download owns itself from start() to end(), so it
 * does not need the RealfaceHandle that made it.
 */
#include "app/main/figure/RealfaceHandle.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/main/figure/CommonHandle.h"
#include "app/photo/handle/FaceHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/views/MainView.h"
#include "runtime/core/Loop.h"
#include "runtime/core/ProgressEvent.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/display/Loader.h"

namespace tovira {

// One download; it holds itself through its listeners until it ends.
struct RealfaceHandle::Download : std::enable_shared_from_this<Download> {
    std::string url;
    // What the dress held before this choice; written back if the picture cannot be loaded.
    std::optional<std::string> previous;
    std::shared_ptr<rt::Loader> loader;
    std::vector<rt::ScopedConnection> connections;
    std::shared_ptr<Download> self;

    void start()
    {
        // The listeners below capture a plain this, so this reference is what keeps the object
        // alive while they can still be called.
        self = shared_from_this();
        loader = std::make_shared<rt::Loader>(*App::loop);
        connections.push_back(loader->on<rt::ProgressEvent>(rt::ProgressEvent::PROGRESS, [](rt::ProgressEvent& e) {
            // The fraction fills the upper half of the bar: 30 of 120 bytes is 0.25 and shows 62.
            // An unknown total counts as 0 and shows 50.
            const double part = e.bytesTotal() > 0 ? static_cast<double>(e.bytesLoaded()) / e.bytesTotal() : 0.0;
            MainView::progressValue(static_cast<int>(50 + part * 50));
        }));
        connections.push_back(loader->on("complete", [this](rt::Event&) {
            App::currentfaceBmp = loader->bitmapData();
            if (App::currentfaceBmp)
                FaceHandle::getIns().setFaceTexture(*App::currentfaceBmp, "", AvatarUtils::faceName());
            MainView::removeProgressBar();
            CommonHandle::saveDress();
            end();
        }));
        connections.push_back(loader->on<rt::IOErrorEvent>("ioError", [this](rt::IOErrorEvent& e) {
            if (App::me_info)
                App::me_info->realFace = previous;
            CommonHandle::loadFailed("stored face " + url + ": " + e.text());
            end();
        }));
        loader->load(AvatarUtils::webAddress(url), *App::http);
    }

    // Called from the loader's own notification: the last reference goes from the loop.
    void end()
    {
        // The listeners go first. The object owns the loader that is calling it, so the last
        // reference moves into a posted task and both are released after the notification has
        // returned.
        connections.clear();
        auto keep = std::move(self);
        App::loop->post([keep] {});
    }
};

RealfaceHandle::RealfaceHandle() = default;
RealfaceHandle::~RealfaceHandle() = default;

const std::string& RealfaceHandle::url() const
{
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string none;
    return download_ ? download_->url : none;
}

void RealfaceHandle::setRealFace(const std::string& url, const std::string& faceCode)
{
    (void)faceCode;
    if (!App::me_info)
        return;
    if (url.empty()) {
        JDebuger::trace("RealfaceHandle: a stored face without a picture");
        return;
    }
    RoleVO& info = *App::me_info;
    if (info.realFace == url) {
        info.realFace = "0";
        FaceHandle::getIns().putBuiltInFace();
        return;
    }
    // Tested before the dress is touched, so a choice that cannot be fetched leaves the worn face
    // as it is.
    if (!App::loop || !App::http) {
        JDebuger::trace("RealfaceHandle: no asset server for " + url);
        return;
    }
    auto download = std::make_shared<Download>();
    download->url = url;
    // Must be read before the next line overwrites it.
    download->previous = info.realFace;
    info.realFace = url;
    MainView::addProgressBar();
    download_ = download;
    download->start();
}

}  // namespace tovira
