#pragma once
#include <string>
#include <string_view>

namespace tovira::server {

// One request as the core sees it, whatever carried it (the HTTP binding or a test).
// `body` views the caller's bytes and is valid only during the handling call.
struct HttpRequest {
    std::string method;       // "GET", "POST", ...
    std::string path;         // percent-decoded, begins with "/", no query
    std::string query;        // the raw text after the first "?" of the target, not decoded
    std::string contentType;  // the Content-Type header as sent ("" when absent)
    std::string_view body;
};

}  // namespace tovira::server
