/*
 * Runs password hashing in a child process and talks to it over a socket pair. A request is an
 * operation byte and two length-prefixed fields, verifier and clear text; the reply is one such
 * field. tryHash() and matches() go through call(), which starts a new helper and repeats the
 * request once if the exchange breaks, while serve() is the loop on the child's side. Replies
 * carry no tag, so exchanges on one object must not overlap.
 */
#include "HashHelper.h"

#include <sodium.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "Password.h"

extern char** environ;

namespace tovira::server {
namespace {

// Far above any verifier or accepted password: a longer field means the stream is broken.
constexpr std::uint32_t kFieldLimit = 4096;
constexpr char kHash = 'h';
constexpr char kVerify = 'v';
constexpr int kHelperFd = 3;

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a dead helper into an error return instead of a SIGPIPE,
        // which by default would end the server.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool readAll(int fd, char* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void appendField(std::string& out, std::string_view field) {
    // The length goes in the machine's own byte order, as both ends run on one host. Hashing "abc"
    // sends 1 + 4 + 0 + 4 + 3 = 12 bytes.
    const auto length = static_cast<std::uint32_t>(field.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(field);
}

std::optional<std::string> readField(int fd) {
    std::uint32_t length = 0;
    // The limit is checked before allocating, so a garbled length cannot ask for gigabytes.
    if (!readAll(fd, reinterpret_cast<char*>(&length), sizeof length) || length > kFieldLimit) return std::nullopt;
    std::string field(length, '\0');
    if (!readAll(fd, field.data(), length)) return std::nullopt;
    return field;
}

}  // namespace

// A failed start is not reported here; call() tries again when the exchange fails.
HashHelper::HashHelper(std::filesystem::path program) : program_(std::move(program)) { start(); }

HashHelper::~HashHelper() { end(); }

bool HashHelper::start() {
    int ends[2];
    // Close-on-exec keeps the server's end out of the helper, which would otherwise hold its own
    // peer open and not see the stream end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The helper's end loses its close-on-exec flag here, and only there. The server's
    // standard output is for its start line, and whoever reads it to its end must not
    // wait for the helpers too.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kHelperFd);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = program_.string();
    std::string flag(kFlag);
    char* argv[] = {program.data(), flag.data(), nullptr};
    const int failed = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        ::close(ends[0]);
        pid_ = -1;
        return false;
    }
    fd_ = ends[0];
    return true;
}

void HashHelper::end() {
    // Closing its end lets the helper finish what it does and leave.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid_ = -1;
}

std::optional<std::string> HashHelper::exchange(const std::string& request, char op) {
    if (fd_ < 0 || !sendAll(fd_, request)) return std::nullopt;
    auto reply = readField(fd_);
    // A verify reply is one byte; another length means the stream is out of step, and call()
    // replaces the helper.
    if (reply && op == kVerify && reply->size() != 1) return std::nullopt;
    return reply;
}

std::optional<std::string> HashHelper::call(char op, std::string_view verifier, std::string_view clear) {
    if (verifier.size() > kFieldLimit || clear.size() > kFieldLimit) return std::nullopt;
    std::string request(1, op);
    appendField(request, verifier);
    appendField(request, clear);
    if (auto reply = exchange(request, op)) return reply;
    // The helper died or was never started: a new one gets the request once more.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    // The kill has to come first: end() waits for the child, and a stuck one might not leave by
    // itself.
    end();
    if (!start()) return std::nullopt;
    return exchange(request, op);
}

std::optional<std::string> HashHelper::tryHash(std::string_view clear) {
    auto reply = call(kHash, {}, clear);
    // An empty reply is the helper's sign that hashing failed; it is not retried.
    if (!reply || reply->empty()) return std::nullopt;
    return reply;
}

// No value means that no answer came, which callers must keep apart from false, a password that
// does not match.
std::optional<bool> HashHelper::matches(std::string_view verifier, std::string_view clear) {
    const auto reply = call(kVerify, verifier, clear);
    if (!reply) return std::nullopt;
    return *reply == "y";
}

int HashHelper::serve() {
    const int fd = kHelperFd;
    if (sodium_init() < 0) return 1;
    for (;;) {
        char op = 0;
        if (!readAll(fd, &op, 1)) return 0;  // the server closed its end
        // Both fields are read for a hash too, where the verifier is empty, so that the stream
        // stays in step.
        const auto verifier = readField(fd);
        const auto clear = readField(fd);
        if (!verifier || !clear || (op != kHash && op != kVerify)) return 2;
        std::string reply;
        if (op == kHash) reply = Password::tryHash(*clear).value_or("");
        else reply.push_back(Password::matches(*verifier, *clear) ? 'y' : 'n');
        std::string framed;
        appendField(framed, reply);
        if (!sendAll(fd, framed)) return 0;
    }
}

}  // namespace tovira::server
