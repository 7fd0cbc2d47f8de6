#pragma once

#include "runtime/core/Signal.h"

#include <memory>
#include <vector>

namespace tovira {

class MainScene;
class PhotoScene;
class QueueLoader;

// The switch between the main screen and the face-photo flow. On the main
// screen's "Show" it makes sure the photo pose (sex + "mocy_a999") is cached,
// fetching it under the shared progress overlay the first time; then it puts
// every part into the pose, takes the companion model out, hides the glasses,
// the background plane and the main screen, widens the 3D view to the whole
// screen and starts a PhotoScene. The flow's end, abandoned or finished, comes
// back through backFomPhotoScene(): main screen, idle motion, synchronisation
// and the top three quarters of the screen again, the photo tab reopened and,
// while the guide is pending, guide page 3. A pose that cannot be fetched
// takes the overlay down with the dressing's failure toast and leaves the main
// screen as it was. "Show" while a flow runs or the pose is fetched is ignored.
//
// Made once by the main scene after the first avatar load. Loop thread only.
class EnterPhotoHandle {
public:
    explicit EnterPhotoHandle(MainScene& mainScene);
    ~EnterPhotoHandle();
    EnterPhotoHandle(const EnterPhotoHandle&) = delete;
    EnterPhotoHandle& operator=(const EnterPhotoHandle&) = delete;

    // Listens on the main screen for "Show".
    void init();
    // The flow's return.
    void backFomPhotoScene();

    // The flow under way, or null.
    const std::shared_ptr<PhotoScene>& photoScene() const { return photoScene_; }

private:
    void show();
    void enter();

    [[maybe_unused]] MainScene& mainScene_;
    std::shared_ptr<PhotoScene> photoScene_;
    std::shared_ptr<QueueLoader> download_;
    std::vector<rt::ScopedConnection> downloading_;
    rt::ScopedConnection show_;
};

}  // namespace tovira
