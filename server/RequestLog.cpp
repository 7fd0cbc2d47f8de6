/*
 * Writes a timestamped line for each note and request and, with a database attached, stores the
 * request as a row that adds the command, content type and reply. The mutex covers the stream
 * only, so the JSON text is made before it is taken and the row is stored after it is released.
 * request() writes the fields as it gets them, so form fields must already be masked.
 */
#include "RequestLog.h"

#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "Database.h"

namespace tovira::server {
namespace {

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    // The _r form fills the caller's struct instead of a static buffer that other threads could
    // overwrite.
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The default error handler throws on bytes that are not valid UTF-8, and a peer may send such
// bytes; here they become replacement characters. The indent of -1 keeps the result on one line.
std::string dumpSafely(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void RequestLog::note(std::string_view text) {
    std::lock_guard lock(mutex_);
    // The time is read under the lock, so lines stand in the order of their times unless the clock
    // is set back.
    out_ << timestamp() << " server " << text << '\n';
    out_.flush();
}

void RequestLog::request(std::string_view server, const HttpRequest& request, std::string_view command,
                         const nlohmann::json& fields, int status, std::string_view reply) {
    const std::string fieldText = fields.is_null() ? std::string() : dumpSafely(fields);
    // The path is sent by the peer: quote it through JSON so control bytes cannot forge lines.
    const std::string path = dumpSafely(nlohmann::json(request.path));
    {
        std::lock_guard lock(mutex_);
        out_ << timestamp() << ' ' << server << ' ' << request.method << ' ' << path << ' ' << status << ' '
             << request.body.size();
        if (!fieldText.empty()) out_ << ' ' << fieldText;
        out_ << '\n';
        out_.flush();
    }
    if (database_) {
        RequestLogRow row;
        row.server = server;
        row.method = request.method;
        row.path = request.path;
        row.command = command;
        row.contentType = request.contentType;
        row.bodyBytes = static_cast<std::int64_t>(request.body.size());
        row.fields = fieldText;
        row.httpStatus = status;
        row.reply = reply;
        database_->logRequest(row);
    }
}

nlohmann::json RequestLog::maskedFields(const FormBody& form) {
    nlohmann::json fields = nlohmann::json::object();
    // An empty password is masked too, so the log does not show whether one was typed.
    for (const auto& [name, value] : form.fields()) fields[name] = name == "passwd" ? std::string(kMask) : value;
    return fields;
}

}  // namespace tovira::server
