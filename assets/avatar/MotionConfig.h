#pragma once
#include "KeyScrambler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovira::assets {

// The motion configuration (material/motion.mx): per effect motion, frame ranges that
// swap the companion's effect pictures.
class MotionConfig {
public:
    // XML padded to at least 1024 bytes.
    static std::string xml();
    // zlib(scramble(xml)).
    static std::vector<std::uint8_t> file(const KeyScrambler& key);
};

}  // namespace tovira::assets
