/*
 * Runs an HTTP server on its own thread for tests that load assets. A test fills the table with
 * put() or putChunked() and gives base() to the loader; the handler then logs each request and
 * answers with a planned failure, a 404 or the bytes. One mutex guards the tables and the log,
 * since the test and the server threads share them.
 */
#pragma once

#include <httplib.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <memory>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace tovira::test {

// The asset server: serves a table of paths on a free loopback port, in the
// order asked, and can fail a path a number of times first. A path put as
// chunked goes out without its length, in pieces.
class AssetServer {
public:
    AssetServer()
    {
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            // Logged before the outcome is decided, so failed attempts and unknown paths appear in
            // requests() as well.
            requests_.push_back(request.path);
            // Each failing request uses up one planned failure: with failures at 2, the first two
            // answers are 500 and the third has the bytes.
            if (auto fail = failures_.find(request.path); fail != failures_.end() && fail->second > 0) {
                --fail->second;
                response.status = 500;
                return;
            }
            auto it = files_.find(request.path);
            if (it == files_.end()) {
                response.status = 404;
                return;
            }
            if (chunked_.count(request.path)) {
                // The provider runs after this handler has returned and released the lock, so it
                // owns a copy of the bytes instead of pointing into files_.
                auto body = std::make_shared<std::string>(it->second.begin(), it->second.end());
                response.set_chunked_content_provider("application/octet-stream",
                                                      [body](std::size_t offset, httplib::DataSink& sink) {
                                                          // Pieces are at most 64 bytes: a body of 150 goes
                                                          // out as 64, 64 and 22, and the last one ends the
                                                          // stream.
                                                          const std::size_t n = std::min<std::size_t>(64, body->size() - offset);
                                                          sink.write(body->data() + offset, n);
                                                          if (offset + n >= body->size())
                                                              sink.done();
                                                          return true;
                                                      });
                return;
            }
            response.set_content(std::string(it->second.begin(), it->second.end()), "application/octet-stream");
        });
        // Bound before the thread starts, so port_ is final by the time base() can be called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server is listening, so that a request or the destructor's stop() cannot
        // come too early.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~AssetServer()
    {
        server_.stop();
        // stop() makes the listening call return; the thread must be joined before its members are
        // destroyed.
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    void put(const std::string& path, std::vector<std::uint8_t> bytes, int failures = 0)
    {
        std::lock_guard lock(mutex_);
        // Paths are given without the leading slash, which is added here because request.path has
        // one.
        files_["/" + path] = std::move(bytes);
        failures_["/" + path] = failures;
    }
    void putChunked(const std::string& path, std::vector<std::uint8_t> bytes)
    {
        put(path, std::move(bytes));
        // Locked only after put() has returned, because put() takes the same mutex. The path stays
        // marked as chunked even if put() replaces its bytes later.
        std::lock_guard lock(mutex_);
        chunked_.insert("/" + path);
    }
    std::vector<std::string> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, int> failures_;
    std::set<std::string> chunked_;
    std::vector<std::string> requests_;
};

}  // namespace tovira::test
