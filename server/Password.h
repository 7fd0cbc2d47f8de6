#pragma once
#include <chrono>
#include <optional>
#include <semaphore>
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
        explicit Pass(std::counting_semaphore<>& slots) : slots_(&slots) {}
        Pass(Pass&& other) noexcept : slots_(std::exchange(other.slots_, nullptr)) {}
        Pass& operator=(Pass&&) = delete;
        ~Pass() {
            if (slots_) slots_->release();
        }

    private:
        std::counting_semaphore<>* slots_;
    };

    HashGate(int slots, std::chrono::milliseconds patience) : slots_(slots), patience_(patience) {}
    // About half the cores, at least one.
    static int defaultSlots();
    // A slot, waiting for one at most the patience given; nothing when the gate stays full.
    std::optional<Pass> tryEnter();

private:
    std::counting_semaphore<> slots_;
    std::chrono::milliseconds patience_;
};

}  // namespace tovira::server
