/*
 * Builds the core's answers: text-based ones pass through text(), while a file answer carries only
 * a shared handle and leaves the body empty.
 */
#include "HttpResponse.h"

#include <nlohmann/json.hpp>

namespace tovira::server {

HttpResponse HttpResponse::json(const nlohmann::json& object) {
    // Indent -1 keeps the object on one line; false leaves non-ASCII characters as UTF-8 instead
    // of escaping them.
    return text(200, "application/json; charset=utf-8",
                object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

HttpResponse HttpResponse::text(int status, std::string contentType, std::string body) {
    HttpResponse r;
    r.status = status;
    r.contentType = std::move(contentType);
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::notFound() { return text(404, "text/plain; charset=utf-8", "Not Found\n"); }

HttpResponse HttpResponse::fromFile(std::shared_ptr<OpenFile> file, std::string contentType) {
    HttpResponse r;
    r.contentType = std::move(contentType);
    r.file = std::move(file);
    return r;
}

}  // namespace tovira::server
