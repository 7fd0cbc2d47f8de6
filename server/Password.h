#pragma once
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace tovira::server
