#pragma once

#include "runtime/core/EventDispatcher.h"
#include "runtime/io/FormData.h"
#include "runtime/io/HttpClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovira {

// One command to the application server: a POST to site root + "App/" +
// command with form variables (or a raw octet-stream body), answered by one
// JSON object. When the answer has been parsed, jsonObj, info, status and
// dataObj are set and "dataComplete" is raised. A failed connection, an HTTP
// error status or a reply that is not one JSON object write a diagnostic line
// and raise "dataFailed", which only callers that retry listen for.
// Diagnostics: the command, each variable as it is set (the value of `passwd`
// never), the raw reply and its fields.
// Threads: the loop thread. Lifetime: keep the object until the answer came;
// destroying it abandons the request and nothing is called back.
class PHPComm : public rt::EventDispatcher, public std::enable_shared_from_this<PHPComm> {
public:
    static inline const std::string DATA_COMPLETE = "dataComplete";
    static inline const std::string DATA_FAILED = "dataFailed";

    // Site root and HTTP client of App.
    explicit PHPComm(std::string command);
    PHPComm(std::string command, std::string siteRoot, std::shared_ptr<rt::HttpClient> http);
    ~PHPComm() override;

    void setVar(std::string name, std::string value);
    // The request becomes these bytes as they are; form variables are then not sent.
    void setVarWithByteArray(std::vector<std::uint8_t> bytes);
    void phpLoad();

    const std::string& command() const { return command_; }
    const std::string& url() const { return url_; }

    // Set by the answer; null (unset) for what the reply lacks.
    nlohmann::json jsonObj;
    std::optional<std::string> info;
    std::optional<std::string> status;
    nlohmann::json dataObj;

    // The reply as one JSON object (a leading byte-order mark and white space
    // allowed), or unset.
    static std::optional<nlohmann::json> parseReply(std::string_view text);

protected:
    // A caller that holds the object by shared_ptr may drop it from inside its
    // "dataComplete" listener.
    std::shared_ptr<const void> retainForDispatch() const override { return weak_from_this().lock(); }

private:
    void onAnswer(const rt::HttpResponse& response);
    void fail(std::string_view why);

    std::string command_;
    std::string url_;
    std::shared_ptr<rt::HttpClient> http_;
    rt::FormData form_;
    std::optional<std::vector<std::uint8_t>> raw_;
    rt::HttpTransfer transfer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovira
