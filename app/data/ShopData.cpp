/*
 * Reads the catalogue text into JSON objects and looks up entries by type and sex. Lookups walk
 * the lines in order and hand out pointers into jsonDatas, so replacing or resetting it leaves
 * earlier results dangling.
 */
#include "app/data/ShopData.h"

#include "app/App.h"

#include <algorithm>
#include <string>

namespace tovira {

namespace {

// A missing key or a value that is not a string counts as no match, so odd lines are passed over
// without an exception.
bool textEquals(const nlohmann::json& line, const char* key, std::string_view expected)
{
    const auto it = line.find(key);
    return it != line.end() && it->is_string() && it->get_ref<const std::string&>() == expected;
}

}  // namespace

nlohmann::json* ShopData::getDataObj(std::string_view type, std::string_view sex)
{
    if (!jsonDatas)
        return nullptr;
    for (auto& line : *jsonDatas) {
        if (!line.is_object() || !textEquals(line, "type", type) || !textEquals(line, "sex", sex))
            continue;
        const auto data = line.find("data");
        // The first match decides: if it has no data, the result is null and later lines are not
        // tried.
        return data != line.end() ? &*data : nullptr;
    }
    return nullptr;
}

std::vector<nlohmann::json> ShopData::parseCatalogue(std::string_view text)
{
    std::vector<nlohmann::json> lines;
    std::size_t number = 0;
    // start may equal the size, which gives a last empty piece after a final line break. For
    // "a\nb" it takes the values 0, 2 and 4, and 4 > 3 ends the loop. number rises for skipped
    // pieces too, so the reported line matches the file.
    for (std::size_t start = 0; start <= text.size(); ++number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view piece = text.substr(start, end - start);
        start = end + 1;
        if (!piece.empty() && piece.back() == '\r')
            piece.remove_suffix(1);
        if (piece.empty())
            continue;
        // With exceptions off, bad JSON gives a discarded value, which fails is_object() like any
        // other non-object.
        nlohmann::json line = nlohmann::json::parse(piece, nullptr, false);
        if (!line.is_object()) {
            App::trace("catalogue line " + std::to_string(number + 1) + " is not a JSON object; left out");
            continue;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void ShopData::reset()
{
    jsonDatas.reset();
}

}  // namespace tovira
