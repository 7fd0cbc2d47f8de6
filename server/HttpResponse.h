#pragma once
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "OpenFile.h"

namespace tovira::server {

// One answer of the core. When `file` is set the body is that file's content and
// `body` is unused; the binding always sends the length up front.
struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::shared_ptr<OpenFile> file;

    // An HTTP 200 answer holding one JSON object; invalid UTF-8 in texts is replaced,
    // never thrown.
    static HttpResponse json(const nlohmann::json& object);
    static HttpResponse text(int status, std::string contentType, std::string body);
    static HttpResponse notFound();
    static HttpResponse fromFile(std::shared_ptr<OpenFile> file, std::string contentType);
};

}  // namespace tovira::server
