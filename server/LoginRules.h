#pragma once
#include <cstddef>
#include <string_view>

namespace tovira::server {

// The client's own registration checks, repeated on the server because any HTTP
// client can call it. Names are matched byte for byte, so nothing here normalises.
class LoginRules {
public:
    // True when an e-mail-like run appears anywhere in the text (the client's check
    // is not anchored): word+([-+.]word+)* "@" word+([-.]word+)* "." word+([-.]word+)*
    // with ASCII word characters. Linear in the length of the text.
    static bool containsEmail(std::string_view text);
    // Exactly 11 ASCII digits.
    static bool isPhoneNumber(std::string_view text);
    // Unicode code points in UTF-8 text (bytes that do not start a sequence are skipped).
    static std::size_t characterCount(std::string_view utf8);
};

}  // namespace tovira::server
