#pragma once
#include <memory>
#include <string>

#include "Result.h"

namespace tovira::server {

class ServerCore;

// Puts a ServerCore on two HTTP listeners (application and asset server), each with
// its own worker pool. tryBind() opens both ports (connections wait in the backlog),
// so the ports are known before serve() starts answering; stop() (also run by the
// destructor) ends both listeners and waits for them. The core must outlive the binding.
class HttpBinding {
public:
    explicit HttpBinding(ServerCore& core);
    ~HttpBinding();
    HttpBinding(const HttpBinding&) = delete;
    HttpBinding& operator=(const HttpBinding&) = delete;

    // Port 0 picks a free port.
    Result<void> tryBind(const std::string& host, int appPort, int assetPort);
    // Starts answering on the bound ports; returns once both listeners run.
    void serve();
    int appPort() const;
    int assetPort() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovira::server
