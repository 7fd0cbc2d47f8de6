// Fuzz entry for the motion configuration reader: the file as it arrives
// (zlib, scrambled head) and the restored XML text must each give a table or a
// reason, never a crash.
#include "app/main/load/MotionEffectConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const tovira::Key7 key{0x3A, 0x11, 0x7F, 0xC2, 0x05, 0x99, 0x4E};
    std::string error;
    if (auto xml = tovira::MotionEffectConfig::decodeData({data, size}, key, &error))
        (void)tovira::MotionEffectConfig::resourcesParse(*xml, &error);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!tovira::MotionEffectConfig::resourcesParse(text, &error) && error.empty())
        __builtin_trap();
    return 0;
}
