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
    return std::string(out);
}

bool Password::matches(const std::string& verifier, std::string_view clear) {
    if (verifier.empty()) return false;
    return crypto_pwhash_argon2id_str_verify(verifier.c_str(), clear.data(), clear.size()) == 0;
}

void Password::burnEquivalentTime(std::string_view clear) {
    static const std::string dummy = tryHash("tovira-no-such-account").value_or("");
    (void)matches(dummy, clear);
}

int HashGate::defaultSlots() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 4)); }

std::optional<HashGate::Pass> HashGate::tryEnter() {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, patience_, [&] { return free_ > 0; })) return std::nullopt;
    --free_;
    return Pass(*this);
}

void HashGate::leave() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

}  // namespace tovira::server
