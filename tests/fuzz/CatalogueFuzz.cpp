// Fuzz entry for the catalogue parser and its look-up: any text gives a list of
// objects (bad lines left out), and a look-up on it never crashes.
#include "app/data/ShopData.h"
#include "runtime/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        rt::Log::setSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tovira::ShopData::jsonDatas = tovira::ShopData::parseCatalogue(text);
    for (const auto& line : *tovira::ShopData::jsonDatas)
        if (!line.is_object())
            __builtin_trap();
    for (const char* type : {"hair", "shinei", "mocy"})
        for (const char* sex : {"w", "m"})
            (void)tovira::ShopData::getDataObj(type, sex);
    tovira::ShopData::reset();
    return 0;
}
