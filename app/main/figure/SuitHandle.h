#pragma once

#include "runtime/core/Loop.h"
#include "runtime/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace tovira {

// Puts on a suit; its number is the code's last four digits, and one numbered
// kShoesFrom or above includes the shoes (they come off and the worn dress
// holds "0" for them), one below is worn with shoes (the bare feet at least).
// The worn suit chosen again puts on the bare body. What is not cached is
// downloaded under the shared overlay and enters kDownloadDelayMs after it
// arrived; a cached suit enters kCachedDelayMs after the choice without one.
// Every suit change (a take-off too) shows guide page 4 while the guide runs.
// A code whose number is not four digits is ignored.
//
// Made by FigureHandle; loop thread only; a change in flight keeps its handler
// alive (hold it in a shared_ptr).
class SuitHandle : public std::enable_shared_from_this<SuitHandle> {
public:
    static constexpr int kCachedDelayMs = 100;
    static constexpr int kDownloadDelayMs = 500;
    static constexpr int kShoesFrom = 5001;

    void handle(const std::string& code, const std::string& filePath);

    // The suit number of a code, or -1 when its last four characters are not digits.
    static int suitNumber(const std::string& code);

    const std::string& code() const { return code_; }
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
