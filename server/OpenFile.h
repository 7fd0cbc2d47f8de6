#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tovira::server {

// A regular file opened for reading. The descriptor stays valid while the object
// lives, so a file deleted after it was opened can still be sent whole. Reads are
// positional and may run from several threads at once.
class OpenFile {
public:
    // Null when the path is not a readable regular file.
    static std::shared_ptr<OpenFile> tryOpen(const std::filesystem::path& path);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    std::uint64_t size() const { return size_; }
    // Bytes read (0 at the end), or -1 on an error.
    ssize_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const;
    std::optional<std::string> tryReadAll() const;

private:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_;
    std::uint64_t size_;
};

}  // namespace tovira::server
