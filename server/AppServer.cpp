/*
 * Routes a request by its path prefix: to a command, to a test hook when a fault table was given,
 * or else to a page, which also gives the 404 for the rest. A command may first meet an armed
 * fault, which replaces, delays or holds it before AppCommands is asked. Whichever branch runs,
 * one log entry is written once the response is known, so the entry carries the final status.
 */
#include "AppServer.h"

#include <nlohmann/json.hpp>

#include "AppCommands.h"
#include "Database.h"
#include "FaultTable.h"
#include "MicroPage.h"
#include "RequestLog.h"

namespace tovira::server {
namespace {

using json = nlohmann::json;
constexpr std::string_view kCommandPrefix = "/App/";
constexpr std::string_view kTestPrefix = "/__test/";
constexpr int kStateRequestRows = 500;

HttpResponse serverError() { return HttpResponse::text(500, "text/plain; charset=utf-8", "Internal Server Error\n"); }

}  // namespace

AppServer::AppServer(AppCommands& commands, Database& database, FaultTable* faults, RequestLog& log,
                     std::filesystem::path catalogue, std::filesystem::path uploadDir)
    : commands_(commands), database_(database), faults_(faults), log_(log), catalogue_(std::move(catalogue)),
      uploadDir_(std::move(uploadDir)) {}

HttpResponse AppServer::handle(const HttpRequest& request) {
    const std::string_view path = request.path;
    if (path.starts_with(kCommandPrefix)) return command(request, path.substr(kCommandPrefix.size()));
    if (faults_ && path.starts_with(kTestPrefix)) return testHook(request, path.substr(kTestPrefix.size()));
    // command() and testHook() write their own log entry; logging them here as well would record
    // those requests twice.
    HttpResponse response = page(request);
    log_.request("app", request, "", nullptr, response.status, "");
    return response;
}

HttpResponse AppServer::page(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return HttpResponse::notFound();
    if (request.path == "/material.json") {
        auto file = catalogue_.empty() ? nullptr : OpenFile::tryOpen(catalogue_);
        if (!file) return HttpResponse::notFound();
        return HttpResponse::fromFile(std::move(file), "text/plain; charset=utf-8");
    }
    if (request.path == "/Micro/index.html")
        return HttpResponse::text(200, "text/html; charset=utf-8", MicroPage::render(request.query, assetBase_));
    if (request.path == "/") return HttpResponse::text(200, "text/html; charset=utf-8", MicroPage::landing());
    return HttpResponse::notFound();
}

HttpResponse AppServer::command(const HttpRequest& request, std::string_view name) {
    HttpResponse response;
    AppCommands::Outcome outcome;
    // Set when `outcome` holds the JSON reply; the branches that leave it false have built
    // `response` themselves, and their log entry gets an empty reply.
    bool answered = false;
    // Checked before the fault table, so a request with the wrong method does not reach a fault
    // armed for the command.
    if (request.method != "POST") {
        outcome.reply = {{"status", "n"}, {"info", "请使用POST"}};
        answered = true;
    } else if (auto fault = faults_ ? faults_->takeForCommand(name) : std::nullopt) {
        if (fault->mode == "status_n") {
            outcome.reply = {{"status", "n"}, {"info", fault->info.empty() ? "测试故障" : fault->info}};
            answered = true;
        } else if (fault->mode == "not_json") {
            response = HttpResponse::text(200, "text/html; charset=utf-8", "<html><body>error</body></html>\n");
        } else if (fault->mode == "http_500") {
            response = serverError();
        } else if (fault->mode == "hang") {
            // A held command is never carried out: when the wait ends the client gets a 500.
            faults_->wait(-1);
            response = serverError();
        } else {
            // Other modes are delays: the command runs after the wait, on the tables as they are
            // by then.
            faults_->wait(fault->ms);
            outcome = commands_.run(name, request.contentType, request.body);
            answered = true;
        }
    } else {
        outcome = commands_.run(name, request.contentType, request.body);
        answered = true;
    }
    if (answered) response = HttpResponse::json(outcome.reply);
    log_.request("app", request, name, outcome.logFields, response.status, answered ? response.body : "");
    return response;
}

HttpResponse AppServer::testHook(const HttpRequest& request, std::string_view name) {
    // Stays the answer for an unknown hook or a known one with the wrong method. `faults_` is not
    // checked below because handle() comes here only with a fault table.
    HttpResponse response = HttpResponse::notFound();
    if (name == "reset" && request.method == "POST") {
        // Emptied before the held requests are woken, so that their ends are the first rows of the new log.
        database_.clearAll();
        std::error_code ignored;
        // Removes the folder itself too, so it has to be created again before later uploads can be
        // placed there.
        std::filesystem::remove_all(uploadDir_, ignored);
        std::filesystem::create_directories(uploadDir_, ignored);
        faults_->clear();
        response = HttpResponse::json({{"status", "y"}});
    } else if (name == "release" && request.method == "POST") {
        // Lets the held requests go while the tables stay, so that a delayed command is carried out
        // on the store the test built.
        faults_->clear();
        response = HttpResponse::json({{"status", "y"}});
    } else if (name == "state" && request.method == "GET") {
        json state = database_.dump(kStateRequestRows);
        state["faults"] = faults_->describe();
        response = HttpResponse::json(state);
    } else if (name == "fault" && request.method == "POST") {
        // With exceptions off, malformed JSON yields a discarded value instead of a throw, and
        // tryArm() receives that.
        const json description = json::parse(request.body, nullptr, false);
        auto armed = faults_->tryArm(description);
        response = armed.ok() ? HttpResponse::json({{"status", "y"}})
                              : HttpResponse::json({{"status", "n"}, {"info", armed.error()}});
    }
    // Logged after the hook has run, so a "state" reply does not list its own request and a
    // "reset" leaves its own entry in the emptied log.
    log_.request("app", request, "", nullptr, response.status, "");
    return response;
}

}  // namespace tovira::server
