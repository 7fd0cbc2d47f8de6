#pragma once
#include <mutex>
#include <ostream>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "FormBody.h"
#include "HttpRequest.h"

namespace tovira::server {

class Database;

// The server's log: one line per request (and for start-up notes) on a text stream,
// and, when a database is attached, one request_log row per request. Form fields
// pass through maskedFields() first, so a password is never written anywhere.
// Any thread may call.
class RequestLog {
public:
    static constexpr std::string_view kMask = "***";

    explicit RequestLog(std::ostream& out) : out_(out) {}
    void attachDatabase(Database* database) { database_ = database; }

    void note(std::string_view text);
    void request(std::string_view server, const HttpRequest& request, std::string_view command,
                 const nlohmann::json& fields, int status, std::string_view reply);

    // The fields as a JSON object with the value of `passwd` replaced by kMask.
    static nlohmann::json maskedFields(const FormBody& form);

private:
    std::ostream& out_;
    std::mutex mutex_;
    Database* database_ = nullptr;
};

}  // namespace tovira::server
