/*
 * Sends JSON messages as datagrams over one unconnected, non-blocking Unix socket, opened by the
 * constructor and closed by the destructor. The first send() prepares the folder and remembers the
 * outcome. Each send() then has socketPath() turn the connection name into an address and hands
 * the serialized message to the kernel. A failure at any of these steps ends the call with false
 * and no reason.
 */
#include "runtime/device/LocalChannel.h"

#include "runtime/device/ChannelFolder.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace rt {

LocalChannel::LocalChannel() : LocalChannel(runtimeDir()) {}

LocalChannel::LocalChannel(std::filesystem::path folder) : folder_(std::move(folder))
{
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

LocalChannel::~LocalChannel()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::filesystem::path LocalChannel::runtimeDir()
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tovira";
    return std::filesystem::temp_directory_path() / ("tovira-" + std::to_string(::getuid()));
}

bool LocalChannel::validConnectionName(std::string_view name)
{
    // Refusing a leading dot rules out ".." and hidden files. As '/' fails the loop below, a valid
    // name is a single path component.
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::filesystem::path> LocalChannel::socketPath(const std::filesystem::path& folder,
                                                              std::string_view connection)
{
    if (!validConnectionName(connection))
        return std::nullopt;
    std::filesystem::path path = folder / (std::string(connection) + ".sock");
    // The >= leaves room for the terminating zero: where sun_path has 108 bytes, as on Linux, the
    // longest accepted path has 107. The memcpy calls in send() and in the listener have no bounds
    // check of their own and rely on this limit.
    if (path.native().size() >= sizeof(sockaddr_un{}.sun_path))
        return std::nullopt;
    return path;
}

bool LocalChannel::send(std::string_view connection, std::string_view method, const nlohmann::json& args)
{
    if (fd_ < 0)
        return false;
    // Checked once: a folder another account controls could collect our messages.
    if (!folderChecked_) {
        // Set before the attempt, so a failed preparation is not retried: this channel then
        // refuses every later send.
        folderChecked_ = true;
        folderSafe_ = ChannelFolder::tryPrepare(folder_, nullptr);
    }
    if (!folderSafe_)
        return false;
    const auto path = socketPath(folder_, connection);
    if (!path)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->c_str(), path->native().size());
    const nlohmann::json message = {{"method", method}, {"args", args}};
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw out of send().
    const std::string bytes = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const auto sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent == static_cast<ssize_t>(bytes.size());
}

}  // namespace rt
