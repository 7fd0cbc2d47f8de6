#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HashHelper.h"

namespace tovira::server {

// Password verifiers: argon2id strings from libsodium (salt and cost inside), so the
// clear text is never stored. Hashing costs tens of milliseconds and 64 MiB on
// purpose; call it outside any lock. sodium_init() must have run.
class Password {
public:
    static std::optional<std::string> tryHash(std::string_view clear);
    static bool matches(const std::string& verifier, std::string_view clear);
};

// Bounds how many hashes and verifications run at once: each takes 64 MiB and a core
// for tens of milliseconds, so a storm of logins must queue here rather than exhaust
// memory and starve every other request. Any thread may call. Given a helper program,
// each slot hashes in a helper process of its own (see HashHelper), else in the caller.
class HashGate {
public:
    // A held slot, given back when it goes; it hashes for its holder.
    class Pass {
    public:
        Pass(HashGate& gate, int slot) : gate_(&gate), slot_(slot) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)), slot_(other.slot_) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_) gate_->leave(slot_);
        }

        // A new verifier; nothing when hashing failed.
        std::optional<std::string> tryHash(std::string_view clear);
        // Whether `clear` matches `verifier`; nothing when the hashing itself failed.
        std::optional<bool> matches(const std::string& verifier, std::string_view clear);
        // Spends the same effort as a real check, for names that have no account, so
        // that the answer time does not tell which login names exist.
        void burnEquivalentTime(std::string_view clear);

    private:
        HashGate* gate_;
        int slot_;
    };

    HashGate(int slots, std::chrono::milliseconds patience, const std::filesystem::path& helperProgram = {});
    // A quarter of the cores, at least one. Each hash maps, faults in and unmaps its
    // 64 MiB, which stalls every thread of the process it runs in: measured under a login
    // storm with hashing in the server, more hashes at once barely raised the logins per
    // second while the answer time of every other request grew from milliseconds to
    // seconds. The helpers keep that stall out of the server, not the cost in memory.
    static int defaultSlots();
    // False when a helper program was given and one of its processes could not start.
    bool helpersStarted() const;
    // A slot, waiting for one at most the patience given; nothing when the gate stays full.
    std::optional<Pass> tryEnter();

private:
    void leave(int slot);
    HashHelper* helper(int slot) { return helpers_.empty() ? nullptr : helpers_[static_cast<std::size_t>(slot)].get(); }
    std::string dummyVerifier(Pass& pass);

    // A mutex and a condition rather than a semaphore: waiters must sleep, not spin,
    // while the slots' holders use every core they are given.
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<int> free_;
    std::chrono::milliseconds patience_;
    std::vector<std::unique_ptr<HashHelper>> helpers_;
    std::string dummy_;
};

}  // namespace tovira::server
