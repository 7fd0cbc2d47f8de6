#include "app/data/ShopData.h"

namespace tovira {

namespace {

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
        return data != line.end() ? &*data : nullptr;
    }
    return nullptr;
}

void ShopData::reset()
{
    jsonDatas.reset();
}

}  // namespace tovira
