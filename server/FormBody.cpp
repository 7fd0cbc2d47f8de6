/*
 * Splits a form body at "&" and at the first "=" of each piece, then decodes both halves into a
 * map that the lookups read.
 */
#include "FormBody.h"

namespace tovira::server {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string FormBody::percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // Both digits must be there: "%41" gives 4 * 16 + 1 = 65, an "A", while "%4" at the
            // end is copied as it is.
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

FormBody FormBody::parse(std::string_view body) {
    FormBody form;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view piece = body.substr(start, end - start);
        std::size_t eq = piece.find('=');
        std::string_view rawName = piece.substr(0, eq);
        std::string_view rawValue = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
        // Decoding comes after the split, so "%26" and "%3D" put "&" and "=" into a value without
        // cutting it. "a=b=c" stores "b=c" under "a".
        if (!rawName.empty()) form.fields_[percentDecode(rawName)] = percentDecode(rawValue);
        start = end + 1;
    }
    return form;
}

bool FormBody::has(std::string_view name) const { return fields_.find(name) != fields_.end(); }

// The reference points into the map or at one shared empty string, so it must not be kept longer
// than the form.
const std::string& FormBody::get(std::string_view name) const {
    static const std::string empty;
    auto it = fields_.find(name);
    return it == fields_.end() ? empty : it->second;
}

}  // namespace tovira::server
