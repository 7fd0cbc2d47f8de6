#pragma once

#include <optional>
#include <string>

namespace tovira {

// The worn dress. Every field is a text or unset (null); item codes are the
// catalogue's. Nothing here validates: readers interpret the values (a glasses
// or background code ending in "0000", or unset, means none; "0" in `yifu`,
// `kuzi`, `suit` or `shoe` marks the slot the current outfit leaves empty).
struct RoleVO {
    std::optional<std::string> sex;
    std::optional<std::string> hair;
    std::optional<std::string> face;
    std::optional<std::string> glasses;
    std::optional<std::string> body;
    std::optional<std::string> yifu;
    std::optional<std::string> kuzi;
    std::optional<std::string> suit;
    std::optional<std::string> shoe;
    std::optional<std::string> motion;
    std::optional<std::string> bg;
    std::optional<std::string> realFace;
    std::optional<std::string> defaultfaceTexture;
};

}  // namespace tovira
