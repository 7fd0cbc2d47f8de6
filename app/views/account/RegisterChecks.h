#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovira {

// What the registration form holds when its button is tapped.
struct RegisterFields {
    std::string mailUrl;
    std::string password1;
    std::string password2;
    std::string nickName;
};

// The toast of the first failing check of a registration.
struct RegisterRefusal {
    std::string text;
    int size = 40;
};

// True when the text holds, anywhere, an e-mail address: ASCII word
// characters with "-", "+" or "." between them, "@", then a dotted domain.
bool regEmail(std::string_view text);
// True when the whole text is exactly 11 ASCII digits.
bool regPhoneNumber(std::string_view text);
// The registration's checks in their order; unset when all pass. Lengths count
// Unicode code points, as the input line and the server do.
std::optional<RegisterRefusal> firstRegisterRefusal(const RegisterFields& fields);

}  // namespace tovira
