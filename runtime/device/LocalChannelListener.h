#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace rt {

// The receiving end of a local message channel connection (a debug panel, tests).
// Owns the socket file while alive and removes it on destruction.
class LocalChannelListener {
public:
    struct Message {
        std::string method;
        nlohmann::json args;
    };

    LocalChannelListener(const LocalChannelListener&) = delete;
    LocalChannelListener& operator=(const LocalChannelListener&) = delete;
    ~LocalChannelListener();

    // Binds the connection's socket in `folder` (made private to this user if
    // missing). Returns null and says why on failure.
    static std::unique_ptr<LocalChannelListener> tryListen(const std::filesystem::path& folder,
                                                           std::string_view connection,
                                                           std::string* error = nullptr);

    // Waits up to `timeout` for one message; datagrams that are not a message
    // are skipped.
    std::optional<Message> receive(std::chrono::milliseconds timeout);

private:
    LocalChannelListener(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::filesystem::path path_;
};

}  // namespace rt
