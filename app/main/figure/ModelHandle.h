#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace tovira {

// Swaps a head part, hair or face: the slot is the code's characters 2 to 5,
// both the key in App::bodys and the field of the worn dress. The worn code
// chosen again changes nothing. A cached model enters kCachedDelayMs after the
// choice without the overlay; otherwise it is downloaded under the shared
// overlay and enters kDownloadDelayMs after it arrived. Then every part is
// re-synchronised, the code is worn and the dress saved. A second choice before
// a swap entered replaces it (the last choice wins). A download the loader
// gives up on ends as CommonHandle::loadFailed says.
//
// Made by FigureHandle; loop thread only. Hold it in a shared_ptr: a change in
// flight keeps its handler alive until it ends.
class ModelHandle : public std::enable_shared_from_this<ModelHandle> {
public:
    static constexpr int kCachedDelayMs = 100;
    static constexpr int kDownloadDelayMs = 500;

    void handle(const std::string& code, const std::string& filePath);

    // The choice in progress.
    const std::string& code() const { return code_; }
    const std::string& filePath() const { return filePath_; }
    int delay() const { return delay_; }

private:
    void schedule(const std::string& code);
    void swap(const std::string& code);

    std::string code_;
    std::string filePath_;
    int delay_ = kCachedDelayMs;
    rt::TimerHandle timer_;
    std::vector<rt::ScopedConnection> queue_;
};

}  // namespace tovira
