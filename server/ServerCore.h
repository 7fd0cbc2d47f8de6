#pragma once
#include <memory>
#include <ostream>
#include <string>

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Result.h"
#include "ServerOptions.h"

namespace tovira::server {

// The whole server without its transport: the application server and the asset
// server as request -> response functions over one store, one log and one fault
// table. Tests may drive it in-process; HttpBinding puts it on sockets. handleApp()
// and handleAsset() may run on many threads at once.
class ServerCore {
public:
    // Makes the data folder and the database when missing; notes missing content
    // folders and catalogue on `log` but still starts.
    static Result<std::unique_ptr<ServerCore>> tryCreate(const ServerOptions& options, std::ostream& log);
    ~ServerCore();

    // The asset base as clients see it ("http://host:port/"); set before serving.
    void setAssetBase(std::string assetBase);
    HttpResponse handleApp(const HttpRequest& request);
    HttpResponse handleAsset(const HttpRequest& request);
    void note(std::string_view text);
    // Ends every held or delayed request so that the transport can stop.
    void shutdown();

private:
    struct Impl;
    explicit ServerCore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovira::server
