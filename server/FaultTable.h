#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Result.h"

namespace tovira::server {

// Faults that the test hooks arm so that clients can exercise failures. A target is a
// command name ("onSaveMake") or "asset:" + a glob over the asset path
// ("asset:assets/w/model/*"). Modes: "status_n", "not_json", "http_500", "hang",
// "delay" (with ms), and for assets "404" and "slow" (with ms). A fault fires for
// `times` requests (default 1; 0 or less: until the table is cleared). Any thread may
// call; waits end early when the table is cleared or shut down.
class FaultTable {
public:
    struct Fault {
        std::string target;
        std::string mode;
        int ms = 0;
        std::string info;
        int times = 1;
    };

    // Parses and arms one fault from its JSON description.
    Result<void> tryArm(const nlohmann::json& description);
    // The first armed fault matching a command name or an asset path, counted as used.
    std::optional<Fault> takeForCommand(std::string_view command);
    std::optional<Fault> takeForAsset(std::string_view relativePath);
    // Blocks for `ms` milliseconds, or without end when ms < 0, unless cleared first.
    void wait(int ms);
    // Disarms every fault and wakes every waiting request.
    void clear();
    // Like clear(), and later waits return at once.
    void shutdown();
    // The faults still armed (with the uses left, 0 for "until cleared") and how many
    // requests a hang or delay holds right now, so that a test can wait for a request
    // to have been taken.
    nlohmann::json describe();

private:
    std::optional<Fault> take(std::string_view key, bool asset);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Fault> faults_;
    unsigned generation_ = 0;
    int held_ = 0;
    bool shutDown_ = false;
};

}  // namespace tovira::server
