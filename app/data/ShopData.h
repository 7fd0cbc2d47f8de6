#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace tovira {

// The catalogue: one parsed JSON object per line of the catalogue file, in
// file order; unset until the catalogue has been read. Loop thread only.
class ShopData {
public:
    ShopData() = delete;

    static inline std::optional<std::vector<nlohmann::json>> jsonDatas;

    // The `data` list of the first line whose `type` and `sex` equal the
    // arguments (case-sensitive), itself rather than a copy; null when no line
    // matches. Valid until jsonDatas changes.
    static nlohmann::json* getDataObj(std::string_view type, std::string_view sex);

    // The catalogue text as jsonDatas holds it: the text is split at every
    // "\n" and each piece, less one trailing "\r", parsed as one JSON object,
    // in order. Empty pieces (a final line break) and pieces that are not an
    // object are left out, each with a diagnostic line.
    static std::vector<nlohmann::json> parseCatalogue(std::string_view text);

    static void reset();
};

}  // namespace tovira
