#include "OpenFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovira::server {

std::shared_ptr<OpenFile> OpenFile::tryOpen(const std::filesystem::path& path) {
    // Non-blocking so that a FIFO or device in a served folder cannot hold the worker
    // in open(); it is refused below like every other file that is not regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::shared_ptr<OpenFile>(new OpenFile(fd, static_cast<std::uint64_t>(info.st_size)));
}

OpenFile::~OpenFile() { ::close(fd_); }

ssize_t OpenFile::readAt(std::uint64_t offset, char* buffer, std::size_t length) const {
    for (;;) {
        ssize_t n = ::pread(fd_, buffer, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

std::optional<std::string> OpenFile::tryReadAll() const {
    std::string bytes(size_, '\0');
    std::uint64_t done = 0;
    while (done < size_) {
        ssize_t n = readAt(done, bytes.data() + done, size_ - done);
        if (n <= 0) return std::nullopt;
        done += static_cast<std::uint64_t>(n);
    }
    return bytes;
}

}  // namespace tovira::server
