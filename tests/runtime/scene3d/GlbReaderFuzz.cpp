// libFuzzer entry for the model reader: any bytes must give a tree or a
// diagnostic, never a crash or an out-of-bounds read. Seed it with restored
// model files (the first 1024 bytes unscrambled).
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Node.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    auto root = rt::GlbReader().parse({data, size}, "fuzz", &error);
    if (!root && error.empty())
        __builtin_trap();
    return 0;
}
