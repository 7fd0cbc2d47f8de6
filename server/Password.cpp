/*
 * Makes and checks argon2id verifiers, and shares out a fixed number of hashing slots. A caller
 * gets a Pass from tryEnter(), hashes through it, and the slot returns when the Pass is destroyed.
 * The slot number is also the index of a helper process, so a helper serves one holder at a time;
 * with no helpers the work runs in the calling thread.
 */
#include "Password.h"

#include <sodium.h>

#include <algorithm>
#include <thread>

namespace tovira::server {

std::optional<std::string> Password::tryHash(std::string_view clear) {
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, clear.data(), clear.size(), crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE,
                                   crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    // libsodium ends the text with a zero byte, so the unused rest of the buffer is left out.
    return std::string(out);
}

bool Password::matches(const std::string& verifier, std::string_view clear) {
    if (verifier.empty()) return false;
    return crypto_pwhash_argon2id_str_verify(verifier.c_str(), clear.data(), clear.size()) == 0;
}

HashGate::HashGate(int slots, std::chrono::milliseconds patience, const std::filesystem::path& helperProgram)
    : patience_(patience) {
    for (int slot = 0; slot < slots; ++slot) {
        free_.push_back(slot);
        if (!helperProgram.empty()) helpers_.push_back(std::make_unique<HashHelper>(helperProgram));
    }
}

bool HashGate::helpersStarted() const {
    return std::all_of(helpers_.begin(), helpers_.end(), [](const auto& helper) { return helper->started(); });
}

int HashGate::defaultSlots() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 4)); }

std::optional<HashGate::Pass> HashGate::tryEnter() {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and after each wake, so a free slot is taken at once
    // and a spurious wake does no harm.
    if (!freed_.wait_for(lock, patience_, [&] { return !free_.empty(); })) return std::nullopt;
    const int slot = free_.back();
    free_.pop_back();
    return Pass(*this, slot);
}

void HashGate::leave(int slot) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(slot);
    }
    // One slot came back, so one waiter is enough. The lock is already released, so the woken
    // thread need not block on it.
    freed_.notify_one();
}

std::string HashGate::dummyVerifier(Pass& pass) {
    {
        std::lock_guard lock(mutex_);
        if (!dummy_.empty()) return dummy_;
    }
    // Made outside the lock: it costs a whole hash.
    const std::string made = pass.tryHash("tovira-no-such-account").value_or("");
    // Two threads may both have made a verifier; the first one stored wins. A failed hash leaves
    // dummy_ empty, so a later call tries again.
    std::lock_guard lock(mutex_);
    if (dummy_.empty()) dummy_ = made;
    return dummy_;
}

std::optional<std::string> HashGate::Pass::tryHash(std::string_view clear) {
    HashHelper* helper = gate_->helper(slot_);
    return helper ? helper->tryHash(clear) : Password::tryHash(clear);
}

std::optional<bool> HashGate::Pass::matches(const std::string& verifier, std::string_view clear) {
    if (verifier.empty()) return false;
    HashHelper* helper = gate_->helper(slot_);
    return helper ? helper->matches(verifier, clear) : Password::matches(verifier, clear);
}

void HashGate::Pass::burnEquivalentTime(std::string_view clear) {
    (void)matches(gate_->dummyVerifier(*this), clear);
}

}  // namespace tovira::server
