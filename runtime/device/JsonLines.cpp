/*
 * Serializes a JSON value to one line and adds it to the end of a file with open, write and close,
 * turning a failure at any step into an IoError.
 */
#include "runtime/device/JsonLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rt {

Status appendJsonLine(const std::filesystem::path& file, const nlohmann::ordered_json& line)
{
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            return IoError{"cannot make the folder " + file.parent_path().string(), ec.message()};
    }
    const std::string text = line.dump() + "\n";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return IoError{"cannot open " + file.string(), std::strerror(errno)};
    ssize_t n;
    // EINTR means nothing was written yet, so the whole line is tried again. A partial write is
    // not resumed; it ends as "short write".
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    // Saved here because close() may overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (n < 0 || static_cast<std::size_t>(n) != text.size())
        return IoError{"cannot append to " + file.string(), n < 0 ? std::strerror(writeError) : "short write"};
    if (!closed)
        return IoError{"cannot append to " + file.string(), std::strerror(errno)};
    return Done{};
}

}  // namespace rt
