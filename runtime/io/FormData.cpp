/*
 * Keeps form fields in a list and turns them into one urlencoded string, passing names and values
 * alike through encodeComponent().
 */
#include "runtime/io/FormData.h"

#include <algorithm>

namespace rt {

void FormData::set(std::string name, std::string value)
{
    auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return f.first == name; });
    if (it != fields_.end())
        it->second = std::move(value);
    else
        fields_.emplace_back(std::move(name), std::move(value));
}

std::string FormData::encodeComponent(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // A plain char may be signed, and a byte above 0x7F would then give a negative index into
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: '/' is 0x2F, so 2 and 15 give "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string FormData::encode() const
{
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Each field adds at least '=', so `out` is empty only before the first one.
        if (!out.empty())
            out += '&';
        out += encodeComponent(name);
        out += '=';
        out += encodeComponent(value);
    }
    return out;
}

}  // namespace rt
