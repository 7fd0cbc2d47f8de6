#include "HttpBinding.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "AppCommands.h"
#include "ServerCore.h"

namespace tovira::server {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kKeepAliveRequests = 100;
// The library keeps each open connection on one worker until it closes, so the pool
// bounds the number of clients served at once; the app opens requests without limit.
constexpr std::size_t kWorkers = 64;
constexpr const char* kAnyPath = R"([\s\S]*)";

using Handler = std::function<HttpResponse(const HttpRequest&)>;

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
    server.set_tcp_nodelay(true);
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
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
    httplib::Server app;
    httplib::Server asset;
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
    auto bind = [&](httplib::Server& server, int port) {
        if (port == 0) return server.bind_to_any_port(host);
        return server.bind_to_port(host, port) ? port : -1;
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
