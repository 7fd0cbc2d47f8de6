#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tovira::server {

// Password hashing in a child process of its own (`program --hash-helper`), one
// request at a time. Each argon2id call maps, fills and unmaps 64 MiB; done in the
// server's own address space, that holds the kernel's lock on the memory map for tens
// of milliseconds each time, and every worker thread started, stack mapped or heap
// grown meanwhile waits behind it: measured under a login storm, the listener took
// seconds to start the workers the storm's connections needed, and a plain guest
// request behind them waited that long. A helper that dies is started again on the
// next call. Not for use by two threads at once.
class HashHelper {
public:
    explicit HashHelper(std::filesystem::path program);
    ~HashHelper();
    HashHelper(const HashHelper&) = delete;
    HashHelper& operator=(const HashHelper&) = delete;

    // Whether the helper process was started (it may have died since).
    bool started() const { return pid_ > 0; }
    // A new verifier for `clear`; nothing when hashing failed or no helper answers.
    std::optional<std::string> tryHash(std::string_view clear);
    // Whether `clear` matches `verifier`; nothing when no helper answers.
    std::optional<bool> matches(std::string_view verifier, std::string_view clear);

    // The helper's side: answers the server's requests until it closes its end; the
    // exit code.
    static int serve();
    // The flag that makes the server binary run serve() on descriptor 3.
    static constexpr std::string_view kFlag = "--hash-helper";

private:
    bool start();
    void end();
    // One request and its reply, starting the helper (again) once when it does not answer.
    std::optional<std::string> call(char op, std::string_view verifier, std::string_view clear);
    std::optional<std::string> exchange(const std::string& request, char op);

    std::filesystem::path program_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace tovira::server
