/*
 * Builds the server's parts in the order they depend on each other, then passes requests on to
 * them. tryCreate() readies libsodium, the upload folder, the hashing helpers and the database,
 * clears leftovers, and joins the application and asset servers to one log, one fault table and
 * one upload folder. A failed step in the first group returns a message and no server, while
 * missing content folders or a missing catalogue are just noted.
 */
#include "ServerCore.h"

#include <sodium.h>

#include "AppCommands.h"
#include "AppServer.h"
#include "AssetServer.h"
#include "Database.h"
#include "FaultTable.h"
#include "Password.h"
#include "RequestLog.h"
#include "UploadSweep.h"

namespace tovira::server {

// The order of the members matters: they are destroyed from the last to the first, so the two
// servers go before the commands, and those before the hashing gate, fault table, database and log
// that they were given.
struct ServerCore::Impl {
    RequestLog log;
    std::unique_ptr<Database> database;
    FaultTable faults;
    // A login waits this long for a hashing slot before it is told the server is busy.
    HashGate hashing;
    std::unique_ptr<AppCommands> commands;
    std::unique_ptr<AppServer> app;
    std::unique_ptr<AssetServer> asset;

    Impl(std::ostream& out, const std::filesystem::path& hashHelper)
        : log(out), hashing(HashGate::defaultSlots(), std::chrono::seconds(2), hashHelper) {}
};

ServerCore::ServerCore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because Impl must be a complete type where its unique_ptr is destroyed.
ServerCore::~ServerCore() = default;

Result<std::unique_ptr<ServerCore>> ServerCore::tryCreate(const ServerOptions& options, std::ostream& out) {
    using R = Result<std::unique_ptr<ServerCore>>;
    // A positive result means the library was already initialised, which is fine. This has to come
    // before any hashing.
    if (sodium_init() < 0) return R::failure("libsodium failed to initialise");
    const std::filesystem::path uploadDir = options.dataDir / "upload";
    std::error_code error;
    // Also makes dataDir itself, which the database file needs below. Folders that already exist
    // are no error.
    std::filesystem::create_directories(uploadDir, error);
    if (error) return R::failure("cannot create data folder " + uploadDir.string() + ": " + error.message());

    auto impl = std::make_unique<Impl>(out, options.hashHelper);
    // Without its helpers every login would be refused as busy and every registration fail.
    if (!impl->hashing.helpersStarted())
        return R::failure("cannot start the password hashing helper " + options.hashHelper.string());
    auto database = Database::tryOpen(options.dataDir / "tovira-server.db");
    if (!database.ok()) return R::failure(database.error());
    impl->database = std::move(database.value());
    // Without test hooks a request leaves its text line but no row. The pointer is set without a
    // lock, so this must happen before requests are served.
    if (options.testHooks) impl->log.attachDatabase(impl->database.get());
    // Runs before the servers exist: a file of an upload in flight would look like a leftover and
    // be deleted.
    const SweepReport swept = sweepUploads(*impl->database, uploadDir);
    if (swept.temporaries + swept.incompleteUploads + swept.orphanFiles > 0)
        impl->log.note("removed what an earlier run left: " + std::to_string(swept.temporaries) + " temporaries, " +
                       std::to_string(swept.incompleteUploads) + " uploads without their files, " +
                       std::to_string(swept.orphanFiles) + " files without a row");

    // The table exists either way, so shutdown() can call it even when the servers got a null
    // pointer.
    FaultTable* faults = options.testHooks ? &impl->faults : nullptr;
    impl->commands = std::make_unique<AppCommands>(*impl->database, uploadDir, impl->hashing);
    impl->app = std::make_unique<AppServer>(*impl->commands, *impl->database, faults, impl->log, options.catalogue,
                                            uploadDir);
    impl->asset = std::make_unique<AssetServer>(FileTree(uploadDir), FileTree(options.extraDir),
                                                FileTree(options.mirrorDir), faults, impl->log);

    auto checkFolder = [&](const char* what, const std::filesystem::path& dir) {
        // The overload with an error code does not throw; a folder that cannot be examined is
        // noted as missing.
        std::error_code ignored;
        if (dir.empty())
            impl->log.note(std::string("no ") + what + " folder given");
        else if (!std::filesystem::is_directory(dir, ignored))
            impl->log.note(std::string(what) + " folder " + dir.string() + " does not exist (yet): its files answer 404");
    };
    checkFolder("mirror", options.mirrorDir);
    checkFolder("extra", options.extraDir);
    std::error_code ignored;
    if (options.catalogue.empty() || !std::filesystem::is_regular_file(options.catalogue, ignored))
        impl->log.note("catalogue file " + (options.catalogue.empty() ? std::string("(none)") : options.catalogue.string()) +
                       " not found: material.json answers 404 until it exists");
    if (options.testHooks) impl->log.note("test hooks enabled under /__test/");
    // The constructor is private, so make_unique cannot call it.
    return std::unique_ptr<ServerCore>(new ServerCore(std::move(impl)));
}

void ServerCore::setAssetBase(std::string assetBase) { impl_->app->setAssetBase(std::move(assetBase)); }
HttpResponse ServerCore::handleApp(const HttpRequest& request) { return impl_->app->handle(request); }
HttpResponse ServerCore::handleAsset(const HttpRequest& request) { return impl_->asset->handle(request); }
void ServerCore::note(std::string_view text) { impl_->log.note(text); }
void ServerCore::shutdown() { impl_->faults.shutdown(); }

}  // namespace tovira::server
