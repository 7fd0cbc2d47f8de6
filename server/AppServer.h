#pragma once
#include <filesystem>
#include <string>

#include "HttpRequest.h"
#include "HttpResponse.h"

namespace tovira::server {

class AppCommands;
class Database;
class FaultTable;
class RequestLog;

// The application server: POST "App/<command>" (always HTTP 200 with one JSON object,
// unless a test fault says otherwise), GET "material.json", "Micro/index.html" and
// "/", and the "__test/" hooks when `faults` is given. Query strings never change
// which resource is answered. setAssetBase() is called before the first request.
class AppServer {
public:
    AppServer(AppCommands& commands, Database& database, FaultTable* faults, RequestLog& log,
              std::filesystem::path catalogue, std::filesystem::path uploadDir);

    void setAssetBase(std::string assetBase) { assetBase_ = std::move(assetBase); }
    HttpResponse handle(const HttpRequest& request);

private:
    HttpResponse command(const HttpRequest& request, std::string_view name);
    HttpResponse testHook(const HttpRequest& request, std::string_view name);
    HttpResponse page(const HttpRequest& request);

    AppCommands& commands_;
    Database& database_;
    FaultTable* faults_;
    RequestLog& log_;
    std::filesystem::path catalogue_;
    std::filesystem::path uploadDir_;
    std::string assetBase_;
};

}  // namespace tovira::server
