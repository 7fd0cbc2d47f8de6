/*
 * Reads and writes whole files, either blocking through the static readNow() and writeNow() or as
 * worker jobs that run these same two functions. Failures come back as an IoError with the action,
 * the path and the system's reason. A write fills a temporary file, syncs and closes it, then
 * renames it, so the target keeps its old content until the new one is complete.
 */
#include "runtime/io/FileIO.h"

#include "runtime/core/Loop.h"
#include "runtime/io/SerialWorker.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace rt {

namespace {

IoError errnoError(const char* what, const std::filesystem::path& file, int err)
{
    return IoError{std::string(what) + " " + file.string(), std::strerror(err)};
}

}  // namespace

struct FileIO::Worker : SerialWorker {
    using SerialWorker::SerialWorker;
};

FileIO::FileIO(Loop& loop) : worker_(std::make_unique<Worker>(loop)) {}

FileIO::~FileIO() = default;

void FileIO::readFile(std::filesystem::path file, ReadDone done)
{
    // Built before the lambda below moves the path away.
    const std::string what = "reading " + file.string();
    worker_->pushResult<Bytes>(what, [file = std::move(file)] { return readNow(file); }, std::move(done));
}

void FileIO::writeFile(std::filesystem::path file, Bytes content, WriteDone done)
{
    const std::string what = "writing " + file.string();
    worker_->pushResult<Done>(what, [file = std::move(file), content = std::move(content)] {
        return writeNow(file, content);
    }, std::move(done));
}

Result<Bytes> FileIO::readNow(const std::filesystem::path& file)
{
    std::error_code ec;
    // Opening a folder for reading can succeed on POSIX, so it is refused up front. A missing path
    // gives false here and fails at the open below.
    if (std::filesystem::is_directory(file, ec))
        return IoError{"cannot read " + file.string(), "it is a folder"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return errnoError("cannot open", file, errno);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return errnoError("cannot read", file, errno);
    return bytes;
}

Status FileIO::writeNow(const std::filesystem::path& file, std::span<const std::uint8_t> content)
{
    std::error_code ec;
    // A bare name such as "a.txt" has no parent folder to make.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec)
            return IoError{"cannot make the folder " + file.parent_path().string(), ec.message()};
    }
    // A unique temporary name beside the target, so the rename stays on one
    // file system and two writers never share a temporary file.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::filesystem::path temp = file;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd());

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errnoError("cannot create", temp, errno);
    std::size_t written = 0;
    // write() may take fewer bytes than asked: if 4 of 10 go out, the next round starts at offset
    // 4 with 6 left. Empty content skips the loop and still makes an empty file.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since close() and remove() may change errno.
            const int err = errno;
            ::close(fd);
            std::filesystem::remove(temp, ec);
            return errnoError("cannot write", file, err);
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    const bool synced = ::fsync(fd) == 0;
    int syncError = errno;
    // Closed even after a failed fsync, so the descriptor does not leak; if both fail, the error
    // from close() is reported.
    const bool closed = ::close(fd) == 0;
    if (!closed)
        syncError = errno;
    if (!synced || !closed) {
        std::filesystem::remove(temp, ec);
        return errnoError("cannot write", file, syncError);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        std::filesystem::remove(temp, ec);
        return errnoError("cannot replace", file, err);
    }
    return Done{};
}

}  // namespace rt
