#pragma once
#include <chrono>
#include <optional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tovira::server {

// Password verifiers: argon2id strings from libsodium (salt and cost inside), so the
// clear text is never stored. Hashing costs tens of milliseconds and 64 MiB on
// purpose; call it outside any lock. sodium_init() must have run.
class Password {
public:
    static std::optional<std::string> tryHash(std::string_view clear);
    static bool matches(const std::string& verifier, std::string_view clear);
    // Spends the same effort as a real check, for names that have no account, so that
    // the answer time does not tell which login names exist.
    static void burnEquivalentTime(std::string_view clear);
};

// Bounds how many hashes and verifications run at once: each takes 64 MiB and a core
// for tens of milliseconds, so a storm of logins must queue here rather than exhaust
// memory and starve every other request. Any thread may call.
class HashGate {
public:
    // A held slot, given back when it goes.
    class Pass {
    public:
        explicit Pass(HashGate& gate) : gate_(&gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (gate_) gate_->leave();
        }

    private:
        HashGate* gate_;
    };

    HashGate(int slots, std::chrono::milliseconds patience) : free_(slots), patience_(patience) {}
    // A quarter of the cores, at least one. Each hash maps, faults in and unmaps its
    // 64 MiB, which stalls every thread of the process: measured under a login storm,
    // more hashes at once barely raised the logins per second while the answer time of
    // every other request grew from milliseconds to seconds.
    static int defaultSlots();
    // A slot, waiting for one at most the patience given; nothing when the gate stays full.
    std::optional<Pass> tryEnter();

private:
    void leave();

    // A mutex and a condition rather than a semaphore: waiters must sleep, not spin,
    // while the slots' holders use every core they are given.
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    std::chrono::milliseconds patience_;
};

}  // namespace tovira::server
