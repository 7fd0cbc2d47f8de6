/*
 * Runs the server as a child process and looks at it from outside, through signals, /proc and
 * plain sockets. The constructor forks, waits for one JSON line on the child's stdout and takes
 * both ports from it; a launch that fails shows as ports that stay -1, not as an exception.
 * Stopping sends a signal and reaps the child, and the destructor does so if no test has. The free
 * functions work on any pid or port and keep no state.
 */
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace tovira::server::testing {
namespace {

struct ProcessStatus {
    char state = 0;
    pid_t parent = 0;
};

std::optional<ProcessStatus> statusOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    ProcessStatus status;
    if (!(rest >> status.state >> status.parent)) return std::nullopt;
    return status;
}

int portOf(const std::string& address) {
    const std::size_t colon = address.rfind(':');
    return colon == std::string::npos ? -1 : std::atoi(address.c_str() + colon + 1);
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                             const std::filesystem::path& logFile) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDERR_FILENO);
        close(out[0]);
        std::vector<std::string> args{binary.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers refer into args, so args must be complete before they are taken. execv
        // needs the closing null.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream flushing
        // inherited from the test process.
        _exit(127);
    }
    // While the parent held the write end open, read would never report the end of the pipe after
    // the child's death.
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (startLine_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits at most 200 ms at a time, so the 20-second deadline is checked even when the child
        // stays silent.
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        startLine_.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    // Empty or cut-off output parses to a discarded value, which is not an object, so the ports
    // keep their -1.
    const auto line = nlohmann::json::parse(startLine_, nullptr, false);
    if (line.is_object() && line["site_root"].is_string() && line["asset_base"].is_string()) {
        appPort_ = portOf(line["site_root"].get<std::string>().substr(0, line["site_root"].get<std::string>().size() - 1));
        assetPort_ = portOf(line["asset_base"].get<std::string>().substr(0, line["asset_base"].get<std::string>().size() - 1));
    }
}

ServerProcess::~ServerProcess() { stop(); }

std::string ServerProcess::siteRoot() const { return "http://127.0.0.1:" + std::to_string(appPort_) + "/"; }
std::string ServerProcess::assetBase() const { return "http://127.0.0.1:" + std::to_string(assetPort_) + "/"; }

int ServerProcess::stopWith(int signal) {
    // Makes a second stop harmless, and matters for kill too: a pid of -1 would signal every
    // process the user may signal.
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    // Blocks until the child ends and removes its zombie. The pid is then forgotten, since the
    // system may reuse the number.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t> childProcesses(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        // Only directories named entirely in digits are processes; names like "cpuinfo" would make
        // stoi throw.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const auto stat = statusOf(pid);
        // A process may end between the listing and this read, in which case stat is empty.
        if (stat && stat->state != 'Z' && stat->parent == parent) children.push_back(pid);
    }
    return children;
}

bool processLives(pid_t pid) {
    const auto stat = statusOf(pid);
    return stat && stat->state != 'Z';
}

long peakResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    return -1;
}

// The caller owns the returned descriptor and must close it.
int connectLoopback(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int rawHttpStatus(int port, const std::string& request) {
    const int fd = connectLoopback(port);
    if (fd < 0) return -1;
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE that would kill the test.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[1024];
    // A failed send still leads here, since the server may have answered before it closed. Only
    // the first line is needed, and each wait lasts up to five seconds.
    while (answer.find("\r\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    // "HTTP/1.1 404 Not Found"
    const std::size_t space = answer.find(' ');
    return space == std::string::npos ? -1 : std::atoi(answer.c_str() + space + 1);
}

}  // namespace tovira::server::testing
