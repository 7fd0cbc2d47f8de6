#pragma once

#include "runtime/core/Loop.h"
#include "runtime/device/PhotoSources.h"

#include <deque>
#include <optional>

namespace rt {

// Photo sources that answer from a script instead of a device: each request
// takes the next pre-armed answer for its kind (or for either kind), at once
// inside the call or after a delay; without one it stays open, as while a user
// still chooses, until answer() gives it one.
// Threads: the loop thread only.
class ScriptedPhotoSources final : public PhotoSources {
public:
    struct Delivery {
        static Delivery atOnce() { return {}; }
        static Delivery later(double ms) { return {ms}; }
        std::optional<double> laterMs;  // unset: inside the request
    };

    explicit ScriptedPhotoSources(Loop& loop);

    // Pre-arms the next answer of `kind`, or of the next request of either kind when unset.
    void queue(std::optional<PhotoKind> kind, PhotoAnswer answer, Delivery delivery = Delivery::atOnce());
    // Whether a request of that kind is open.
    bool pending(PhotoKind kind) const { return slots_.isOpen(kind); }
    // Answers the open request of that kind; false when none is open.
    bool answer(PhotoKind kind, PhotoAnswer answer);
    // The requests of that kind that were taken (an ignored repeat is not one).
    int requests(PhotoKind kind) const { return kind == PhotoKind::Camera ? cameraRequests_ : rollRequests_; }

    PhotoRequest capture(Answer answer) override { return request(PhotoKind::Camera, std::move(answer)); }
    PhotoRequest browse(Answer answer) override { return request(PhotoKind::Roll, std::move(answer)); }

private:
    struct Armed {
        std::optional<PhotoKind> kind;
        PhotoAnswer answer;
        Delivery delivery;
    };
    PhotoRequest request(PhotoKind kind, Answer answer);

    Loop& loop_;
    PhotoSlots slots_;
    std::deque<Armed> armed_;
    std::vector<TimerHandle> timers_;
    int cameraRequests_ = 0;
    int rollRequests_ = 0;
};

}  // namespace rt
