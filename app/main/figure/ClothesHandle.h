#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace tovira {

class AssetFetch;

// Puts on a top ("yifu") or trousers ("kuzi"), the slot being the code's
// characters 2 to 5. The worn code chosen again puts on the slot's bare part.
// Over a suit the other slot's bare part comes too (and the bare feet when the
// suit included shoes). A texture variant (a code with two "_") of the model
// worn in the slot only changes its picture, is worn and saved; any other
// choice downloads what is not cached (percent 0-50), then a variant's
// picture (50-100), waits kSwapDelayMs and swaps. The shared overlay covers
// every choice. A code with no "_" or more than two is ignored. Every part
// stands still from the choice until the swap; a picture or model the loader
// gives up on ends through CommonHandle::loadFailed.
//
// Made by FigureHandle; loop thread only; a change in flight keeps its handler
// alive (hold it in a shared_ptr).
class ClothesHandle : public std::enable_shared_from_this<ClothesHandle> {
public:
    ClothesHandle();
    ~ClothesHandle();
    static constexpr int kSwapDelayMs = 100;

    void handle(const std::string& code, const std::string& filePath);

    // The choice in progress (after the take-off rule).
    const std::string& code() const { return code_; }
    const std::string& slot() const { return slot_; }

private:
    struct Change;
    void textureOnly(const std::shared_ptr<Change>& change);
    void modelsReady(const std::shared_ptr<Change>& change);
    void scheduleSwap(const std::shared_ptr<Change>& change);
    void swap(const std::shared_ptr<Change>& change);

    std::string code_;
    std::string filePath_;
    std::string slot_;
    std::shared_ptr<rt::BitmapData> picture_;
    std::unique_ptr<AssetFetch> fetch_;
    rt::TimerHandle timer_;
    std::vector<rt::ScopedConnection> queue_;
};

}  // namespace tovira
