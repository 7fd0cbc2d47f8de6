/*
 * Receives the datagrams that LocalChannel sends to one connection. tryListen() derives the path
 * through the same LocalChannel::socketPath() as the sender, prepares the folder, clears a
 * leftover socket file and binds; the object is constructed only once the bind has worked, so it
 * always starts with a bound descriptor. receive() then alternates poll and recv until a
 * well-formed message arrives or the time is up.
 */
#include "runtime/device/LocalChannelListener.h"

#include "runtime/device/ChannelFolder.h"
#include "runtime/device/LocalChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace rt {

LocalChannelListener::~LocalChannelListener()
{
    ::close(fd_);
    // The error_code overload reports instead of throwing; an exception leaving a destructor would
    // end the program.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

std::unique_ptr<LocalChannelListener> LocalChannelListener::tryListen(const std::filesystem::path& folder,
                                                                      std::string_view connection,
                                                                      std::string* error)
{
    // Shared exit for every failure: fills in the reason only if the caller asked for one, and
    // returns null.
    auto fail = [&](std::string why) -> std::unique_ptr<LocalChannelListener> {
        if (error)
            *error = "LocalChannelListener::tryListen(): " + why;
        return nullptr;
    };
    const auto path = LocalChannel::socketPath(folder, connection);
    if (!path)
        return fail("invalid connection name \"" + std::string(connection) + "\"");
    std::string why;
    if (!ChannelFolder::tryPrepare(folder, &why))
        return fail(why);

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(std::strerror(errno));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->c_str(), path->native().size());
    // A socket file left by a listener that died would make bind fail.
    std::error_code ec;
    // symlink_status looks at the entry itself, not at a link's target. A regular file or a
    // symlink of that name is therefore left alone, and bind reports the address as in use.
    if (std::filesystem::is_socket(std::filesystem::symlink_status(*path, ec)))
        std::filesystem::remove(*path, ec);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Copied before close(), which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return fail(reason);
    }
    return std::unique_ptr<LocalChannelListener>(new LocalChannelListener(fd, *path));
}

std::optional<LocalChannelListener::Message> LocalChannelListener::receive(std::chrono::milliseconds timeout)
{
    // Fixed once for the whole call, so skipped datagrams do not extend the wait. With a 100 ms
    // timeout and a bad datagram after 30 ms, the next poll waits about 70 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // A negative timeout would make poll wait for ever. Clamped to 0 it still checks once, so
        // a zero timeout picks up a datagram already queued.
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
        if (ready <= 0)
            return std::nullopt;
        const auto n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0)
            return std::nullopt;
        // With exceptions off, bad input gives a discarded value, for which is_object() is false.
        // That test comes first because the key lookups after it need an object.
        auto json = nlohmann::json::parse(buffer.data(), buffer.data() + n, nullptr, false);
        if (json.is_object() && json.contains("method") && json["method"].is_string() && json.contains("args"))
            return Message{json["method"].get<std::string>(), json["args"]};
    }
}

}  // namespace rt
