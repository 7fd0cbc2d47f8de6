#pragma once

#include "runtime/io/HttpRequest.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace rt {

class Loop;

namespace detail {
struct HttpTransferState;
}

// What a transfer reports, on the loop thread. Exactly one of onComplete and
// onError follows a send, unless the transfer is closed first. Progress comes
// as (bytes loaded, bytes total), total 0 while the size is unknown.
struct HttpCallbacks {
    std::function<void(std::uint64_t loaded, std::uint64_t total)> onProgress;
    std::function<void(const HttpResponse&)> onComplete;   // any status, 404 and 500 included
    std::function<void(const HttpError&)> onError;
};

// A handle to one transfer. Copyable; close() abandons the transfer and no
// callback follows it, even one already on its way to the loop. Safe at any
// time, also after the transfer ended or the client is gone.
class HttpTransfer {
public:
    HttpTransfer() = default;
    explicit HttpTransfer(std::shared_ptr<detail::HttpTransferState> state) : state_(std::move(state)) {}

    void close();
    // True from send until a completion, an error or close().
    bool active() const;

private:
    std::shared_ptr<detail::HttpTransferState> state_;
};

// HTTP(S) over libcurl's multi interface on one worker thread: transfers run
// concurrently and complete in whatever order the peers answer. Certificates
// are verified. A transfer that stalls (see HttpRequest) fails with a
// Timeout error; there is no total time-out.
//
// Threads: call from the loop thread; callbacks run on it.
// Lifetime: destroying the client abandons every transfer silently.
class HttpClient {
public:
    explicit HttpClient(Loop& loop);
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    HttpTransfer send(HttpRequest request, HttpCallbacks callbacks);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace rt
