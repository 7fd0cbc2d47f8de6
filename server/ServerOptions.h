#pragma once
#include <filesystem>
#include <string>

namespace tovira::server {

// How one server process is set up; filled from the command line by main().
struct ServerOptions {
    std::string bind = "127.0.0.1";
    int appPort = 18080;    // 0 picks a free port
    int assetPort = 18081;  // 0 picks a free port
    std::filesystem::path dataDir = "tovira-server-data";  // database and uploads; made when missing
    std::filesystem::path mirrorDir;  // the packaged Public/ tree
    std::filesystem::path extraDir;   // server-only files, looked up before the mirror
    std::filesystem::path catalogue;  // material.json
    bool testHooks = false;
    // Run as `hashHelper --hash-helper` to hash passwords out of the server's process;
    // empty: hash in the server.
    std::filesystem::path hashHelper;
};

}  // namespace tovira::server
