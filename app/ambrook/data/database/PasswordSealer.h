#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovira {

// Protects a password at rest: libsodium secretbox (XSalsa20-Poly1305) under a
// random 32-byte key kept in a file of the app's private storage (mode 0600,
// made on first use). A sealed value is text: "v1:" + base64(nonce + box), a
// new nonce each time. "" seals to "" and opens to "", so a guest's empty
// password stays empty in the file.
// Threads: one thread at a time.
class PasswordSealer {
public:
    static constexpr std::string_view kPrefix = "v1:";

    explicit PasswordSealer(std::filesystem::path keyFile);

    // Unset when the key cannot be read or made.
    std::optional<std::string> seal(std::string_view clear);
    // Unset when the value is not one this sealer made (another key, damage).
    std::optional<std::string> open(std::string_view stored);

private:
    bool loadKey();

    std::filesystem::path keyFile_;
    std::optional<std::array<std::uint8_t, 32>> key_;
};

}  // namespace tovira
