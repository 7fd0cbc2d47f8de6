#pragma once
#include <memory>
#include <string>

#include "Result.h"

namespace tovira::server {

class ServerCore;

// Puts a ServerCore on two HTTP listeners (application and asset server), each with
// its own worker pool. start() binds both ports before either serves, so the ports
// are known when it returns; stop() (also run by the destructor) waits for the
// listeners to end. The core must outlive the binding.
class HttpBinding {
public:
    explicit HttpBinding(ServerCore& core);
    ~HttpBinding();
    HttpBinding(const HttpBinding&) = delete;
    HttpBinding& operator=(const HttpBinding&) = delete;

    // Port 0 picks a free port.
    Result<void> start(const std::string& host, int appPort, int assetPort);
    int appPort() const;
    int assetPort() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovira::server
