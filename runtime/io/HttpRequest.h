#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rt {

enum class HttpMethod { Get, Post };

// One request as it goes on the wire. A POST carries `body` with
// `contentType`; a GET sends no body.
struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    std::string contentType;
    std::vector<std::uint8_t> body;
    std::vector<std::pair<std::string, std::string>> headers;

    static HttpRequest get(std::string url);
    static HttpRequest postForm(std::string url, std::string encodedForm);
    static HttpRequest postBytes(std::string url, std::vector<std::uint8_t> body,
                                 std::string contentType = "application/octet-stream");
};

struct HttpResponse {
    int status = 0;
    std::vector<std::uint8_t> body;

    std::string text() const { return std::string(body.begin(), body.end()); }
    bool successful() const { return status >= 200 && status < 300; }
};

enum class HttpErrorType { Resolve, Connect, Timeout, Transfer, Tls, Other };

// The transfer failed before a complete answer came (no status to report).
struct HttpError {
    HttpErrorType type = HttpErrorType::Other;
    std::string message;
};

}  // namespace rt
