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

int HashGate::defaultSlots() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2)); }

std::optional<HashGate::Pass> HashGate::tryEnter() {
    if (!slots_.try_acquire_for(patience_)) return std::nullopt;
    return Pass(slots_);
}

}  // namespace tovira::server
