/*
 * Keeps a list of armed faults that requests use up one at a time, and holds the requests that
 * must stall. tryArm() checks a description and queues it; the take functions then hand out a copy
 * of the oldest match, and wait() sleeps on the condition variable until its time is up or clear()
 * or shutdown() releases it. One mutex guards the list, the generation and the held count.
 */
#include "FaultTable.h"

#include <fnmatch.h>

#include <nlohmann/json.hpp>

namespace tovira::server {
namespace {

constexpr std::string_view kAssetPrefix = "asset:";

bool isKnownMode(const std::string& mode, bool asset) {
    if (mode == "status_n" || mode == "not_json" || mode == "http_500" || mode == "hang" || mode == "delay")
        return true;
    return asset && (mode == "404" || mode == "slow");
}

}  // namespace

Result<void> FaultTable::tryArm(const nlohmann::json& description) {
    if (!description.is_object()) return Result<void>::failure("a fault is a JSON object");
    Fault fault;
    // A missing key or a value of the wrong type reads as "" here, or as the fallback below, so a
    // text "ms" arms the fault with 0 instead of failing.
    auto text = [&](const char* name) {
        auto it = description.find(name);
        return it != description.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto number = [&](const char* name, int fallback) {
        auto it = description.find(name);
        return it != description.end() && it->is_number_integer() ? it->get<int>() : fallback;
    };
    fault.target = text("target");
    fault.mode = text("mode");
    fault.info = text("info");
    fault.ms = number("ms", 0);
    fault.times = number("times", 1);
    const bool asset = fault.target.starts_with(kAssetPrefix);
    if (fault.target.empty() || (asset && fault.target.size() == kAssetPrefix.size()))
        return Result<void>::failure("fault needs a target");
    if (!isKnownMode(fault.mode, asset)) return Result<void>::failure("unknown fault mode \"" + fault.mode + "\"");
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
    return {};
}

std::optional<FaultTable::Fault> FaultTable::takeForCommand(std::string_view command) {
    return take(command, false);
}

std::optional<FaultTable::Fault> FaultTable::takeForAsset(std::string_view relativePath) {
    return take(relativePath, true);
}

std::optional<FaultTable::Fault> FaultTable::take(std::string_view key, bool asset) {
    std::lock_guard lock(mutex_);
    const std::string keyText(key);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        const bool isAssetFault = it->target.starts_with(kAssetPrefix);
        if (isAssetFault != asset) continue;
        const bool matches = asset ? fnmatch(it->target.c_str() + kAssetPrefix.size(), keyText.c_str(), 0) == 0
                                   : it->target == key;
        if (!matches) continue;
        Fault fired = *it;
        // With times 2 the first use leaves 1 and the second removes the entry; 0 or less is not
        // counted down.
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return fired;
    }
    return std::nullopt;
}

void FaultTable::wait(int ms) {
    std::unique_lock lock(mutex_);
    // A waiter leaves once the generation differs from the one it started with, so clear() ends
    // the waits in progress but not those that begin later.
    const unsigned generation = generation_;
    auto released = [&] { return shutDown_ || generation_ != generation; };
    ++held_;
    if (ms < 0)
        wake_.wait(lock, released);
    else
        wake_.wait_for(lock, std::chrono::milliseconds(ms), released);
    --held_;
}

void FaultTable::clear() {
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        ++generation_;
    }
    wake_.notify_all();
}

nlohmann::json FaultTable::describe() {
    std::lock_guard lock(mutex_);
    nlohmann::json armed = nlohmann::json::array();
    for (const Fault& f : faults_)
        armed.push_back({{"target", f.target},
                         {"mode", f.mode},
                         {"ms", f.ms},
                         {"info", f.info},
                         {"times", f.times > 0 ? f.times : 0}});
    return {{"armed", armed}, {"held", held_}};
}

// The inner block releases the lock before clear(), which takes the same non-recursive mutex and
// would deadlock.
void FaultTable::shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
    }
    clear();
}

}  // namespace tovira::server
