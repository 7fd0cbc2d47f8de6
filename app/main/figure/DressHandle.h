#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
class Node;
}  // namespace rt

namespace tovira {

class AssetFetch;

// What the top, trousers and shoe handlers share: one slot whose worn code
// chosen again puts on its bare part, and texture variants (a code with two
// "_") that either only change the picture of the model worn in the slot or
// bring their model with their picture. handle() stops every part, shows the
// shared overlay on every choice and then either fetches the picture alone
// (percent 0-100; the code is worn and saved) or queues what the subclass
// names, downloads what is not cached (0-50), fetches a variant's picture
// (50-100), waits kSwapDelayMs and lets the subclass swap. A new choice
// cancels the one in progress. A code with no "_" or more than two is
// ignored; a picture or model the loader gives up on ends through
// CommonHandle::loadFailed.
//
// Loop thread only; a change in flight keeps its handler alive (hold it in a
// shared_ptr).
class DressHandle : public std::enable_shared_from_this<DressHandle> {
public:
    static constexpr int kSwapDelayMs = 100;

    virtual ~DressHandle();

    void handle(const std::string& code, const std::string& filePath);

    // The choice in progress (after the take-off rule).
    const std::string& code() const { return code_; }
    const std::string& slot() const { return slot_; }

protected:
    // One choice, as the take-off rule and the worn dress make it.
    struct Change {
        std::string code;
        std::string slot;   // the key in App::bodys and the field of the worn dress
        std::string model;  // the variant's model, or the code itself
        bool variant = false;
        bool overSuit = false;  // a suit (the bare body too) is worn
        bool noShoes = false;   // the worn suit includes the shoes
        std::shared_ptr<rt::BitmapData> picture;
    };

    explicit DressHandle(std::string name);

    // The slot of a chosen code.
    virtual std::string slotOf(const std::string& code) const = 0;
    // Whether the change only puts a new picture on the model worn in its slot.
    virtual bool pictureOnly(const Change& change) const = 0;
    // Queues (CommonHandle::loadm3d) the models the swap needs besides the change's own.
    virtual void queueOthers(const Change& change, const std::string& filePath) = 0;
    // Puts the change on the avatar and brings the worn dress up to date; the
    // re-synchronisation, the overlay and the save follow.
    virtual void swap(const Change& change, const std::shared_ptr<rt::Node>& model) = 0;

private:
    void fetchPicture(const std::shared_ptr<Change>& change);
    void modelsReady(const std::shared_ptr<Change>& change);
    void scheduleSwap(const std::shared_ptr<Change>& change);
    void finish(const std::shared_ptr<Change>& change);

    std::string name_;
    std::string code_;
    std::string filePath_;
    std::string slot_;
    std::unique_ptr<AssetFetch> fetch_;
    rt::TimerHandle timer_;
    std::vector<rt::ScopedConnection> queue_;
};

}  // namespace tovira
