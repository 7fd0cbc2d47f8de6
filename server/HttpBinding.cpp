#include "HttpBinding.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppCommands.h"
#include "ServerCore.h"

namespace tovira::server {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kKeepAliveRequests = 100;
// A peer gets this long between two bytes of a request, and this long to start the
// next request on a kept-alive connection; the head of a request must be whole this
// long after its first byte, the whole request (body included) this long after it.
// A peer that trickles bytes therefore holds a worker for a bounded time only.
constexpr auto kReadTimeout = 1s;
constexpr auto kKeepAliveTimeout = 1s;
constexpr auto kHeadDeadline = 5s;
constexpr auto kRequestDeadline = 60s;
constexpr auto kWriteTimeout = 5s;
// A refused request's body is read and dropped for this long at most, so that a client
// still sending it sees the answer instead of a reset.
constexpr auto kDrainTime = 2s;
// Every open connection holds a worker while a request is in progress or due, so
// the pool grows with the clients up to this size (threads start when needed).
constexpr std::size_t kMaxWorkers = 1024;
constexpr int kListenBacklog = 512;
// A connection that has sent nothing stays with the kernel this long before the
// listener takes it: each taken connection holds a worker, and many silent peers
// would otherwise hold them all while real clients wait.
constexpr int kDeferAcceptSeconds = 30;
constexpr const char* kAnyPath = R"([\s\S]*)";

using Handler = std::function<HttpResponse(const HttpRequest&)>;

int millisUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int n;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

// One accepted connection as the HTTP library reads and writes it, with the time
// limits above. Reads are buffered; the end of each request's head is tracked on the
// bytes handed to the library, which reads the head one byte at a time.
class ConnectionStream final : public httplib::Stream {
public:
    explicit ConnectionStream(int fd) : fd_(fd) {}

    bool is_readable() const override { return begin_ < end_ || waitFor(fd_, POLLIN, millisUntil(readLimit())); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, millisUntil(Clock::now() + kWriteTimeout)); }

    ssize_t read(char* ptr, std::size_t size) override {
        if (begin_ == end_ && !fill()) return -1;
        if (end_ == 0) return 0;  // the peer closed
        const std::size_t n = std::min(size, end_ - begin_);
        std::copy(buffer_ + begin_, buffer_ + begin_ + n, ptr);
        begin_ += n;
        if (end_ == begin_) begin_ = end_ = 0;
        for (std::size_t i = 0; i < n && inHead_; ++i) {
            tail_ = (tail_ << 8) | static_cast<unsigned char>(ptr[i]);
            inHead_ = tail_ != 0x0D0A0D0A;
        }
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return fd_; }

    // Waits for the first byte of the next request; false when none comes within the
    // keep-alive time-out, the peer closed, or `serving` turns false.
    bool awaitRequest(const std::function<bool()>& serving) {
        const auto deadline = Clock::now() + kKeepAliveTimeout;
        while (begin_ == end_) {
            if (!serving() || Clock::now() >= deadline) return false;
            if (!waitFor(fd_, POLLIN, std::min(100, millisUntil(deadline)))) continue;
            char probe;
            const ssize_t n = ::recv(fd_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) return false;
            if (n == 1) break;
        }
        const auto now = Clock::now();
        headDeadline_ = now + kHeadDeadline;
        requestDeadline_ = now + kRequestDeadline;
        inHead_ = true;
        tail_ = 0;
        return true;
    }

    // A read timed out or failed: whatever the library answered, the connection is
    // done, or a peer that trickles bytes would simply start its next request.
    bool failed() const { return failed_; }

    bool writeAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(bytes.data(), bytes.size());
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // After a refusal: no more answers go out, and what the peer still sends is read
    // and dropped for a short while so that it can read the answer.
    void drain() {
        ::shutdown(fd_, SHUT_WR);
        const auto deadline = Clock::now() + kDrainTime;
        char sink[kChunk];
        while (waitFor(fd_, POLLIN, millisUntil(deadline))) {
            if (::recv(fd_, sink, sizeof sink, 0) <= 0) return;
        }
    }

private:
    Clock::time_point readLimit() const {
        const auto limit = std::min(Clock::now() + kReadTimeout, requestDeadline_);
        return inHead_ ? std::min(limit, headDeadline_) : limit;
    }

    // Reads what has arrived into the empty buffer; false on a time-out or an error,
    // true with an empty buffer when the peer closed.
    bool fill() {
        if (!waitFor(fd_, POLLIN, millisUntil(readLimit()))) return !(failed_ = true);
        ssize_t n;
        do {
            n = ::recv(fd_, buffer_, sizeof buffer_, 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return !(failed_ = true);
        begin_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }

    void address(bool local, std::string& ip, int& port) const {
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        auto* any = reinterpret_cast<sockaddr*>(&storage);
        if ((local ? ::getsockname(fd_, any, &length) : ::getpeername(fd_, any, &length)) != 0) return;
        char text[INET6_ADDRSTRLEN] = "";
        if (storage.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (storage.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
            ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int fd_;
    char buffer_[16 * 1024];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    Clock::time_point headDeadline_ = Clock::now() + kHeadDeadline;
    Clock::time_point requestDeadline_ = Clock::now() + kRequestDeadline;
    bool inHead_ = true;
    bool failed_ = false;
    std::uint32_t tail_ = 0;
};

// Workers started as connections need them, up to a bound, and kept for later ones.
class WorkerPool final : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t maxWorkers) : max_(maxWorkers) {}

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            if (jobs_.size() > idle_ && threads_.size() < max_) threads_.emplace_back([this] { work(); });
        }
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t max_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// A request refused on its head alone, answered without reading its body.
struct Refusal {
    int status;
    std::string contentType;
    std::string body;
};

Refusal refusalFor(const httplib::Request& req, int status, const char* info) {
    if (req.path.starts_with("/App/") && status != 400)
        return {200, "application/json; charset=utf-8", nlohmann::json({{"status", "n"}, {"info", info}}).dump()};
    return {status, "text/plain; charset=utf-8", status == 400 ? "Bad Request\n" : "Payload Too Large\n"};
}

// Checks a request's framing once its head is read, before any of its body is.
void vetHead(httplib::Request& req) {
    std::string length;
    const auto [first, last] = req.headers.equal_range("Content-Length");
    for (auto it = first; it != last; ++it) {
        const std::string& value = it->second;
        // Two lengths that differ make the end of the body, and so the start of the
        // next request, ambiguous.
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            (!length.empty() && value != length))
            throw refusalFor(req, 400, "请求格式错误");
        length = value;
    }
    if (length.size() > 12 || (!length.empty() && std::stoull(length) > AppCommands::kRawLimit)) {
        const bool form = req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
        throw refusalFor(req, 413, form ? "请求过大" : "上传内容过大");
    }
    // Files are always sent whole: the library would slice a body for a Range header
    // while the status stays 200.
    req.ranges.clear();
    req.headers.erase("Range");
}

std::string statusLine(int status) {
    switch (status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    default: return "413 Payload Too Large";
    }
}

// The HTTP library's server with our own connection loop: the library parses and
// answers each request, the loop owns the socket and its time limits.
class Listener final : public httplib::Server {
public:
    Listener() {
        new_task_queue = [] { return new WorkerPool(kMaxWorkers); };
    }

    // The library listens with a backlog of five; a burst of connecting clients must
    // wait in the backlog rather than be reset.
    void tuneListening() {
        ::setsockopt(svr_sock_, IPPROTO_TCP, TCP_DEFER_ACCEPT, &kDeferAcceptSeconds, sizeof kDeferAcceptSeconds);
        ::listen(svr_sock_, kListenBacklog);
    }

private:
    bool process_and_close_socket(socket_t sock) override {
        ConnectionStream stream(sock);
        const auto serving = [this] { return svr_sock_ != INVALID_SOCKET; };
        for (std::size_t served = 0; served < kKeepAliveRequests; ++served) {
            if (!stream.awaitRequest(serving)) break;
            bool closed = false;
            try {
                if (!process_request(stream, served + 1 == kKeepAliveRequests, closed, vetHead) || closed ||
                    stream.failed())
                    break;
            } catch (const Refusal& refusal) {
                stream.writeAll("HTTP/1.1 " + statusLine(refusal.status) + "\r\nContent-Type: " +
                                refusal.contentType + "\r\nContent-Length: " + std::to_string(refusal.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + refusal.body);
                stream.drain();
                break;
            }
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }
};

std::string queryOf(const std::string& target) {
    const std::size_t at = target.find('?');
    return at == std::string::npos ? std::string() : target.substr(at + 1);
}

void send(const HttpResponse& from, httplib::Response& to) {
    to.status = from.status;
    // An empty file goes out as an empty body: the library sends no length for a
    // provider of zero bytes, and the clients divide progress by that length.
    if (!from.file || from.file->size() == 0) {
        to.set_content(from.body, from.contentType);
        return;
    }
    std::shared_ptr<OpenFile> file = from.file;
    to.set_content_provider(static_cast<std::size_t>(file->size()), from.contentType,
                            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                char buffer[kChunk];
                                const ssize_t n = file->readAt(offset, buffer, std::min(length, kChunk));
                                if (n <= 0) return false;
                                return sink.write(buffer, static_cast<std::size_t>(n));
                            });
}

void answerJson(httplib::Response& res, const char* info) {
    res.status = 200;
    res.set_content(nlohmann::json({{"status", "n"}, {"info", info}}).dump(), "application/json; charset=utf-8");
}

enum class BodyRead { Whole, TooLarge, Broken };

// Reads a request body through the handler's own reader. The library's built-in
// reading refuses form bodies above its fixed 8 KiB and bounds no chunked body; this
// one applies the command limit to every body. A multipart body is read and dropped.
BodyRead readBody(const httplib::Request& req, const httplib::Response& res, const httplib::ContentReader& reader,
                  std::string& body) {
    bool tooLarge = false;
    auto append = [&](const char* data, std::size_t length) {
        tooLarge = body.size() + length > AppCommands::kRawLimit;
        if (tooLarge) return false;
        body.append(data, length);
        return true;
    };
    const bool whole = req.is_multipart_form_data()
                           ? reader([](const httplib::MultipartFormData&) { return true; },
                                    [](const char*, std::size_t) { return true; })
                           : reader(append);
    if (whole) return BodyRead::Whole;
    return tooLarge || res.status == 413 ? BodyRead::TooLarge : BodyRead::Broken;
}

void configure(httplib::Server& server, Handler handler) {
    auto toCore = [handler](const httplib::Request& req, std::string_view body, httplib::Response& res) {
        HttpRequest request;
        request.method = req.method;
        request.path = req.path;
        request.query = queryOf(req.target);
        request.contentType = req.get_header_value("Content-Type");
        request.body = body;
        send(handler(request), res);
    };
    auto route = [toCore](const httplib::Request& req, httplib::Response& res) { toCore(req, req.body, res); };
    auto routeWithBody = [toCore](const httplib::Request& req, httplib::Response& res,
                                  const httplib::ContentReader& reader) {
        std::string body;
        const BodyRead read = readBody(req, res, reader, body);
        if (read == BodyRead::Whole) return toCore(req, body, res);
        // Commands must always be answered with a JSON object, also when the body
        // cannot be read whole (above the limit, say).
        if (!req.path.starts_with("/App/")) {
            res.status = read == BodyRead::TooLarge ? 413 : 400;
            return;
        }
        const bool form = req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
        if (read == BodyRead::Broken) answerJson(res, "请求格式错误");
        else answerJson(res, form ? "请求过大" : "上传内容过大");
    };
    server.Get(kAnyPath, route);
    server.Post(kAnyPath, routeWithBody);
    server.Put(kAnyPath, routeWithBody);
    server.Patch(kAnyPath, routeWithBody);
    server.Delete(kAnyPath, route);
    server.Options(kAnyPath, route);
    server.set_payload_max_length(AppCommands::kRawLimit);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kKeepAliveTimeout).count());
    server.set_read_timeout(kReadTimeout);
    server.set_write_timeout(kWriteTimeout);
    server.set_tcp_nodelay(true);
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        if (req.path.starts_with("/App/")) {
            answerJson(res, "服务器错误");
        } else {
            res.status = 500;
            res.set_content("Internal Server Error\n", "text/plain; charset=utf-8");
        }
    });
}

}  // namespace

struct HttpBinding::Impl {
    ServerCore& core;
    Listener app;
    Listener asset;
    std::thread appThread;
    std::thread assetThread;
    int appPort = -1;
    int assetPort = -1;

    explicit Impl(ServerCore& c) : core(c) {}
};

HttpBinding::HttpBinding(ServerCore& core) : impl_(std::make_unique<Impl>(core)) {
    configure(impl_->app, [&core](const HttpRequest& r) { return core.handleApp(r); });
    configure(impl_->asset, [&core](const HttpRequest& r) { return core.handleAsset(r); });
}

HttpBinding::~HttpBinding() { stop(); }

Result<void> HttpBinding::tryBind(const std::string& host, int appPort, int assetPort) {
    auto bind = [&](Listener& server, int port) {
        const int bound = port == 0 ? server.bind_to_any_port(host) : server.bind_to_port(host, port) ? port : -1;
        if (bound >= 0) server.tuneListening();
        return bound;
    };
    impl_->appPort = bind(impl_->app, appPort);
    if (impl_->appPort < 0)
        return Result<void>::failure("cannot listen on " + host + ":" + std::to_string(appPort));
    impl_->assetPort = bind(impl_->asset, assetPort);
    if (impl_->assetPort < 0)
        return Result<void>::failure("cannot listen on " + host + ":" + std::to_string(assetPort));
    return {};
}

void HttpBinding::serve() {
    impl_->appThread = std::thread([this] { impl_->app.listen_after_bind(); });
    impl_->assetThread = std::thread([this] { impl_->asset.listen_after_bind(); });
    // stop() only reaches a listener that already runs, so wait for both to run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!impl_->app.is_running() || !impl_->asset.is_running()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int HttpBinding::appPort() const { return impl_->appPort; }
int HttpBinding::assetPort() const { return impl_->assetPort; }

void HttpBinding::stop() {
    impl_->app.stop();
    impl_->asset.stop();
    if (impl_->appThread.joinable()) impl_->appThread.join();
    if (impl_->assetThread.joinable()) impl_->assetThread.join();
}

}  // namespace tovira::server
