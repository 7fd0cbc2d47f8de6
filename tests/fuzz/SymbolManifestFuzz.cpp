// Fuzz entry for the symbol manifest: any bytes give a library or a reason, and
// every symbol of a library that loaded can be made (its pictures are missing,
// which each instance must survive).
#include "runtime/core/Log.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        rt::Log::setSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::string error;
    auto library = rt::SymbolLibrary::parse({data, size}, "/nonexistent/symbols", &error);
    if (!library) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    for (const auto& name : library->symbolNames())
        (void)library->makeSymbol(name);
    return 0;
}
