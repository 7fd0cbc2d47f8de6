#pragma once

#include "app/vo/RoleVO.h"
#include "runtime/core/EventDispatcher.h"
#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
class Loader;
}  // namespace rt

namespace tovira {

class AssetFetch;
class QueueLoader;

// Turns a dress into the avatar standing in the 3D scene of App: the face
// picture (stored face from the asset server, else the built-in one), the
// model files not yet in Array_char (through a new queue in App::loader), the
// pictures of texture variants, the assembly of the parts with their textures,
// motion and companion model, and kEnterDelayMs later the parts enter the
// scene and play. Progress goes out as LoadEvents: LOAD_PROGRESS with a whole
// percent (face picture 0-10, models 10-80, variant pictures 80-100; stages
// with nothing to fetch say nothing), then LOAD_COMPLETE with 100 once.
//
// A stored face that cannot be had gives the built-in face; a variant picture
// that neither the package nor the asset server gives leaves the part in its
// model's own texture. Both write a TRACE line. A model file the loader gives
// up on is left out (a trace says which), the files after it are asked for
// again, and the avatar enters without that part; the user is then told
// kFailedText for kFailedToastMs, so that no start stays under the overlay.
//
// One object serves one load. Loop thread only; hold it in a shared_ptr (a
// listener may drop it while being notified); dropping it abandons the load.
class AvatarLoad : public rt::EventDispatcher, public std::enable_shared_from_this<AvatarLoad> {
public:
    static constexpr double kEnterDelayMs = 500;
    static inline const char* const kFailedText = "加载失败，请稍后重试";
    static constexpr double kFailedToastMs = 1000;

    AvatarLoad();
    ~AvatarLoad() override;

    // Starts a load of a copy of `info` (callers pass me_info of App).
    void start(const RoleVO& info);

    // Reads every finished file of `queue` into Array_char under its cache
    // key; every model except a plain motion file gets the mesh set-up and the
    // skin. The dressing handlers' batches go through the same step.
    static void cacheModels(const QueueLoader& queue);
    // The model a top, trousers or shoe code names: the code itself for a plain
    // item (one "_"), the middle field for a texture variant (two "_"), none
    // for a code without "_" (an empty slot such as "0").
    static std::optional<std::string> modelOf(const std::optional<std::string>& code);
    static bool isVariant(const std::optional<std::string>& code);

protected:
    std::shared_ptr<const void> retainForDispatch() const override { return weak_from_this().lock(); }

private:
    void loadFace();
    void loadModels();
    void modelsArrived();
    void modelFailed(const std::string& why);
    void loadPictures();
    void fetchNextPicture();
    void pictureDone(const std::string& code, std::shared_ptr<rt::BitmapData> picture);
    void assemble();
    void enter();
    void progress(double percent);
    bool hasSuit() const;

    RoleVO info_;
    bool queuedModels_ = false;
    std::vector<std::string> queued_;    // the model paths of the running queue, in order
    std::set<std::string> givenUp_;     // model paths the loader gave up on
    std::vector<std::string> pictureCodes_;
    std::size_t pictureCount_ = 0;
    std::map<std::string, std::shared_ptr<rt::BitmapData>> pictures_;  // by type word
    std::shared_ptr<rt::Loader> faceLoader_;
    std::unique_ptr<AssetFetch> pictureFetch_;
    std::vector<rt::ScopedConnection> connections_;
    rt::TimerHandle enterTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira
