#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The sending end of the local message channel: each message is one datagram to
// the Unix socket named after the connection, in the user's runtime folder.
// Nobody listening is the normal case: delivery failures are dropped silently.
//
// A message is the JSON object {"method": ..., "args": [...]}.
// Connection names are restricted to letters, digits, '_', '-' and '.', so a
// name can never point the socket outside the runtime folder.
// Threads: one channel per thread; send() never blocks.
class LocalChannel {
public:
    // Sockets live in runtimeDir(): $XDG_RUNTIME_DIR/tovira, or a private folder
    // of this user under the temporary directory.
    LocalChannel();
    explicit LocalChannel(std::filesystem::path folder);
    LocalChannel(const LocalChannel&) = delete;
    LocalChannel& operator=(const LocalChannel&) = delete;
    ~LocalChannel();

    // True when the datagram was handed to a listener; callers may ignore it.
    bool send(std::string_view connection, std::string_view method, const nlohmann::json& args);

    const std::filesystem::path& folder() const { return folder_; }

    static std::filesystem::path runtimeDir();
    static bool validConnectionName(std::string_view name);
    // The socket path of a connection, or nothing for an invalid name or a path
    // too long for a Unix socket address.
    static std::optional<std::filesystem::path> socketPath(const std::filesystem::path& folder,
                                                           std::string_view connection);

private:
    std::filesystem::path folder_;
    int fd_ = -1;
    bool folderChecked_ = false;
    bool folderSafe_ = false;
};

}  // namespace rt
