#pragma once
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tovira::server::testing {

// A real tovira-server child process on free loopback ports. Its stdout start line
// gives the two addresses; its stderr goes to `logFile`.
class ServerProcess {
public:
    ServerProcess(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                  const std::filesystem::path& logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return appPort_ > 0 && assetPort_ > 0; }
    const std::string& startLine() const { return startLine_; }
    int appPort() const { return appPort_; }
    int assetPort() const { return assetPort_; }
    std::string siteRoot() const;
    std::string assetBase() const;
    // Sends SIGTERM and waits; the exit status, or -1 when the process did not exit normally.
    int stop() { return stopWith(SIGTERM); }
    // Sends `signal` (SIGKILL for a crash) and waits, as stop() does.
    int stopWith(int signal);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string startLine_;
    int appPort_ = -1;
    int assetPort_ = -1;
};

// The live processes whose parent is `parent` (zombies left out).
std::vector<pid_t> childProcesses(pid_t parent);
// Whether `pid` runs (a zombie does not).
bool processLives(pid_t pid);

// The most memory `pid` has held resident so far, in KiB; -1 when it cannot be read.
long peakResidentKiB(pid_t pid);

// A fresh loopback TCP connection to `port`, -1 when it cannot be made.
int connectLoopback(int port);

// Sends `request` as written on a fresh loopback connection and returns the status
// code of the answer (-1 when there is none). For targets no client library would send.
int rawHttpStatus(int port, const std::string& request);

}  // namespace tovira::server::testing
