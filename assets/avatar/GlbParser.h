#pragma once
#include <tiny_gltf.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovira::assets {

// Parses restored GLB bytes the way the app's reader sees them: embedded pictures are
// decoded (PNG or JPEG) so a broken picture fails the parse.
class GlbParser {
public:
    static std::optional<tinygltf::Model> tryParse(const std::vector<std::uint8_t>& glb, std::string& error);
};

}  // namespace tovira::assets
