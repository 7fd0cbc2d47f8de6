#pragma once
#include <string>
#include <string_view>

#include "FileTree.h"
#include "HttpResponse.h"
#include "HttpRequest.h"

namespace tovira::server {

class FaultTable;
class RequestLog;

// The asset server: GET of "upload/..." from the uploads folder, and of any other
// path from the server-only folder first, then the packaged mirror. Answers 200 with
// the whole file or 404. Faults are consulted only when `faults` is given.
class AssetServer {
public:
    AssetServer(FileTree uploads, FileTree extra, FileTree mirror, FaultTable* faults, RequestLog& log);

    HttpResponse handle(const HttpRequest& request);
    static std::string contentTypeFor(std::string_view path);

private:
    HttpResponse lookup(std::string_view relativePath) const;

    FileTree uploads_;
    FileTree extra_;
    FileTree mirror_;
    FaultTable* faults_;
    RequestLog& log_;
};

}  // namespace tovira::server
