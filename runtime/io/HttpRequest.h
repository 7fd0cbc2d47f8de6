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

    // A transfer that moves fewer than stallBytesPerSecond for stallSeconds on
    // end (a peer that stopped answering) fails with a Timeout error. There is
    // no total time-out: a big download at a steady pace runs as long as it takes.
    long stallBytesPerSecond = 1;
    long stallSeconds = 30;
    // An answer body larger than this fails with a TooLarge error (0: no limit).
    std::uint64_t maxBodyBytes = 0;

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

enum class HttpErrorType { Resolve, Connect, Timeout, Transfer, Tls, TooLarge, Other };

// The transfer failed before a complete answer came (no status to report).
struct HttpError {
    HttpErrorType type = HttpErrorType::Other;
    std::string message;
};

}  // namespace rt
