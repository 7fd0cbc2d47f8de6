/*
 * Serves files from three trees, choosing the tree by the request path and the content type by its
 * extension. handle() checks the method, then asks the fault table, and otherwise lets lookup()
 * find the file; the one log entry at the end records the status of whichever branch answered.
 */
#include "AssetServer.h"

#include <nlohmann/json.hpp>

#include "FaultTable.h"
#include "RequestLog.h"

namespace tovira::server {
namespace {
constexpr std::string_view kUploadPrefix = "upload/";
}

AssetServer::AssetServer(FileTree uploads, FileTree extra, FileTree mirror, FaultTable* faults, RequestLog& log)
    : uploads_(std::move(uploads)), extra_(std::move(extra)), mirror_(std::move(mirror)), faults_(faults),
      log_(log) {}

std::string AssetServer::contentTypeFor(std::string_view path) {
    // Takes what follows the last dot, matched case-sensitively: "a.PNG" and "a.b/c" both end as
    // application/octet-stream.
    const std::size_t dot = path.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : path.substr(dot);
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".json" || ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

HttpResponse AssetServer::lookup(std::string_view relativePath) const {
    std::shared_ptr<OpenFile> file;
    if (relativePath.starts_with(kUploadPrefix)) {
        // An upload path is not tried in the other trees when its file is missing; elsewhere a
        // file in `extra_` hides one of the same path in `mirror_`.
        file = uploads_.tryOpen(relativePath.substr(kUploadPrefix.size()));
    } else {
        file = extra_.tryOpen(relativePath);
        if (!file) file = mirror_.tryOpen(relativePath);
    }
    if (!file) return HttpResponse::notFound();
    return HttpResponse::fromFile(std::move(file), contentTypeFor(relativePath));
}

HttpResponse AssetServer::handle(const HttpRequest& request) {
    // Drops the leading slash, so "/upload/7.gif" becomes "upload/7.gif"; the empty path is kept
    // whole because substr(1) on it would throw.
    const std::string_view relative = std::string_view(request.path).substr(request.path.empty() ? 0 : 1);
    HttpResponse response;
    if (request.method != "GET" && request.method != "HEAD") {
        response = HttpResponse::text(405, "text/plain; charset=utf-8", "Method Not Allowed\n");
    } else if (auto fault = faults_ ? faults_->takeForAsset(relative) : std::nullopt) {
        if (fault->mode == "404") {
            response = HttpResponse::notFound();
        } else if (fault->mode == "http_500") {
            response = HttpResponse::text(500, "text/plain; charset=utf-8", "Internal Server Error\n");
        } else if (fault->mode == "not_json" || fault->mode == "status_n") {
            response = HttpResponse::text(200, "text/html; charset=utf-8", "<html><body>error</body></html>\n");
        } else {
            // What is left is "hang", which ends in a 500 without a lookup, or a delay, whose file
            // is looked up after the wait.
            faults_->wait(fault->mode == "hang" ? -1 : fault->ms);
            response = fault->mode == "hang"
                           ? HttpResponse::text(500, "text/plain; charset=utf-8", "Internal Server Error\n")
                           : lookup(relative);
        }
    } else {
        response = lookup(relative);
    }
    log_.request("asset", request, "", nullptr, response.status, "");
    return response;
}

}  // namespace tovira::server
