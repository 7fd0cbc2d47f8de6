// Fuzz entry for the application server's reply parser: any bytes give one JSON
// object or nothing.
#include "app/net/PHPComm.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = tovira::PHPComm::parseReply({reinterpret_cast<const char*>(data), size});
    if (parsed && !parsed->is_object())
        __builtin_trap();
    return 0;
}
