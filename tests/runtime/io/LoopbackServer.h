#pragma once

#include <httplib.h>

#include <map>
#include <string>
#include <thread>

namespace rt::test {

// A request's form variables by name (the last of a repeated name).
inline std::map<std::string, std::string> formFields(const httplib::Request& req)
{
    std::map<std::string, std::string> fields;
    for (const auto& [k, v] : req.params)
        fields[k] = v;
    return fields;
}

// A cpp-httplib server on a free loopback port, running while the object lives.
class LoopbackServer {
public:
    LoopbackServer() = default;
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    ~LoopbackServer() { stop(); }

    httplib::Server& server() { return server_; }

    // Call after the handlers are set.
    void start()
    {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    void stop()
    {
        server_.stop();
        if (thread_.joinable())
            thread_.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace rt::test
