#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace tovira {

class AssetFetch;

// Puts on shoes. The worn code chosen again puts on the bare feet. Over a suit
// that includes shoes the bare body replaces the suit. A texture variant of the
// worn shoes' model only changes their picture, is worn and saved; any other
// choice downloads what is not cached (percent 0-50), then a variant's picture
// (50-100), waits kSwapDelayMs and swaps. The shared overlay covers every
// choice. A code with no "_" or more than two is ignored.
//
// Made by FigureHandle; loop thread only; a change in flight keeps its handler
// alive (hold it in a shared_ptr).
class ShoeHandle : public std::enable_shared_from_this<ShoeHandle> {
public:
    ShoeHandle();
    ~ShoeHandle();
    static constexpr int kSwapDelayMs = 100;

    void handle(const std::string& code, const std::string& filePath);

    const std::string& code() const { return code_; }

private:
    struct Change;
    void modelsReady(const std::shared_ptr<Change>& change);
    void scheduleSwap(const std::shared_ptr<Change>& change);
    void swap(const std::shared_ptr<Change>& change);

    std::string code_;
    std::string filePath_;
    std::unique_ptr<AssetFetch> fetch_;
    rt::TimerHandle timer_;
    std::vector<rt::ScopedConnection> queue_;
};

}  // namespace tovira
