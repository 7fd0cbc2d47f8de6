// tovira-server: the local application server and asset server.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <pthread.h>

#include <CLI/CLI.hpp>

#include "HashHelper.h"
#include "HttpBinding.h"
#include "ServerCore.h"
#include "ServerOptions.h"

namespace {

std::string addressOf(const std::string& bind, int port) {
    std::string host = bind;
    if (host.empty() || host == "0.0.0.0") host = "127.0.0.1";
    if (host == "::") host = "::1";
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

int main(int argc, char** argv) {
    using tovira::server::HashHelper;
    using tovira::server::ServerOptions;
    // The helper role is chosen before the options are parsed, since the parser below does not
    // know this flag. It must be the sole argument.
    if (argc == 2 && argv[1] == HashHelper::kFlag) return HashHelper::serve();
    ServerOptions options;
    // This same program, whatever it was started as.
    std::error_code unreadable;
    options.hashHelper = std::filesystem::read_symlink("/proc/self/exe", unreadable);
    // A failed read returns an empty path, which would mean hashing inside the server; the link
    // itself keeps the helpers in use.
    if (unreadable) options.hashHelper = "/proc/self/exe";
    CLI::App cli{"Tovira local application server and asset server"};
    cli.add_option("--bind", options.bind, "Address to listen on");
    cli.add_option("--app-port", options.appPort, "Application-server port (0: a free port)");
    cli.add_option("--asset-port", options.assetPort, "Asset-server port (0: a free port)");
    cli.add_option("--data-dir", options.dataDir, "Database and uploads (made when missing)");
    cli.add_option("--mirror-dir", options.mirrorDir, "The packaged Public/ tree to mirror");
    cli.add_option("--extra-dir", options.extraDir, "Server-only files, looked up before the mirror");
    cli.add_option("--catalogue", options.catalogue, "The material.json file");
    cli.add_flag("--test-hooks", options.testHooks, "Enable /__test/ reset, state and fault hooks");
    // Returns from main() by itself after --help or a bad option.
    CLI11_PARSE(cli, argc, argv);

    // Signals are taken by sigwait() below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection or pipe whose other end has closed would otherwise kill the process;
    // now the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    auto core = tovira::server::ServerCore::tryCreate(options, std::cerr);
    if (!core.ok()) {
        std::cerr << "tovira-server: " << core.error() << '\n';
        return 1;
    }
    tovira::server::HttpBinding binding(*core.value());
    auto bound = binding.tryBind(options.bind, options.appPort, options.assetPort);
    if (!bound.ok()) {
        std::cerr << "tovira-server: " << bound.error() << '\n';
        return 1;
    }
    // Asked of the binding after tryBind(), because an option of 0 leaves the choice of port to
    // the system.
    const std::string siteRoot = addressOf(options.bind, binding.appPort());
    const std::string assetBase = addressOf(options.bind, binding.assetPort());
    // Set before serve(), so that no request is handled without it.
    core.value()->setAssetBase(assetBase);
    binding.serve();
    core.value()->note("application server " + siteRoot + ", asset server " + assetBase);
    // Goes to stdout while the log goes to stderr, so a launching program can read the addresses
    // as one JSON line. std::endl flushes it, as a pipe would otherwise hold it back.
    std::cout << "{\"site_root\":\"" << siteRoot << "\",\"asset_base\":\"" << assetBase << "\"}" << std::endl;

    int received = 0;
    // The main thread sleeps here for the rest of the run. sigwait() needs the signals blocked, as
    // done above.
    sigwait(&stopSignals, &received);
    core.value()->note(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
    // Comes before stop(), which could otherwise wait on requests that are still held.
    core.value()->shutdown();
    binding.stop();
    core.value()->note("stopped");
    return 0;
}
