#pragma once

#include <filesystem>
#include <string>

namespace rt {

// The folder that holds channel sockets: created private to this user when
// missing, refused when it belongs to somebody else or others may write to it,
// so no other account can plant or read our sockets.
class ChannelFolder {
public:
    static bool tryPrepare(const std::filesystem::path& folder, std::string* error);
};

}  // namespace rt
