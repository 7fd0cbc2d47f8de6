#pragma once

#include "runtime/core/Signal.h"

namespace tovira {

class MainScene;

// The switch between the main screen and the face-photo flow, entered on the
// main screen's "Show". The photo flow is not part of this build yet: "Show"
// is logged and nothing changes.
//
// Made once by the main scene after the first avatar load. Loop thread only.
class EnterPhotoHandle {
public:
    explicit EnterPhotoHandle(MainScene& mainScene);
    EnterPhotoHandle(const EnterPhotoHandle&) = delete;
    EnterPhotoHandle& operator=(const EnterPhotoHandle&) = delete;

    // Listens on the main screen for "Show".
    void init();

private:
    void show();

    // Kept for the photo flow, which hands the avatar back to the main scene.
    [[maybe_unused]] MainScene& mainScene_;
    rt::ScopedConnection show_;
};

}  // namespace tovira
