#include "LoginRules.h"

namespace tovira::server {
namespace {

bool isWord(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the domain side word+([-.]word+)* "." word... starts at `at`. Because the
// pattern is not anchored at its end, the part after the last "." needs only one
// word character, so it is enough to find a "." between word characters in the run.
bool domainStartsAt(std::string_view text, std::size_t at) {
    if (at >= text.size() || !isWord(text[at])) return false;
    std::size_t i = at;
    for (;;) {
        while (i < text.size() && isWord(text[i])) ++i;
        if (i + 1 < text.size() && (text[i] == '.' || text[i] == '-') && isWord(text[i + 1])) {
            if (text[i] == '.') return true;
            ++i;
            continue;
        }
        return false;
    }
}

}  // namespace

bool LoginRules::containsEmail(std::string_view text) {
    // The local side, being unanchored, only needs one word character before "@".
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (at > 0 && isWord(text[at - 1]) && domainStartsAt(text, at + 1)) return true;
    }
    return false;
}

bool LoginRules::isPhoneNumber(std::string_view text) {
    if (text.size() != 11) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::size_t LoginRules::characterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace tovira::server
