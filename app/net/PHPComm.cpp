/*
 * Posts one command to the site and turns the answer into public fields plus an event. The body is
 * set first, then phpLoad() sends it; onAnswer() either fills the fields and dispatches
 * DATA_COMPLETE or goes through fail() to DATA_FAILED. Callbacks hold a weak token, so they do
 * nothing once the object is destroyed.
 */
#include "app/net/PHPComm.h"

#include "app/App.h"

namespace tovira {

namespace {

// setVar() traces this variable by name only, without its value.
constexpr std::string_view kSecretVariable = "passwd";

// Missing and null both give nothing. A string comes back without quotes, another value as its
// JSON text, so 1 gives "1" and true gives "true".
std::optional<std::string> textField(const nlohmann::json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string shown(const nlohmann::json& value)
{
    // By default dump() throws on invalid UTF-8; the replace handler substitutes such bytes, so
    // tracing a bad reply cannot break its handling.
    return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false,
                                                                     nlohmann::json::error_handler_t::replace);
}

void trace(std::string_view command, std::string_view text)
{
    App::trace("PHPComm " + std::string(command) + " " + std::string(text));
}

}  // namespace

PHPComm::PHPComm(std::string command) : PHPComm(std::move(command), App::settings.siteRoot, App::http) {}

// The site root must end in "/", as "App/" is appended directly. url_ reads the member because the
// parameter has been moved from, so command_ has to be declared before it.
PHPComm::PHPComm(std::string command, std::string siteRoot, std::shared_ptr<rt::HttpClient> http)
    : command_(std::move(command)), url_(std::move(siteRoot) + "App/" + command_), http_(std::move(http))
{
    trace(command_, "command");
}

PHPComm::~PHPComm()
{
    transfer_.close();
}

void PHPComm::setVar(std::string name, std::string value)
{
    if (name == kSecretVariable)
        trace(command_, "var " + name);
    else
        trace(command_, "var " + name + "=" + value);
    form_.set(std::move(name), std::move(value));
}

void PHPComm::setVarWithByteArray(std::vector<std::uint8_t> bytes)
{
    raw_ = std::move(bytes);
}

void PHPComm::phpLoad()
{
    if (!http_) {
        trace(command_, "not sent: no HTTP client");
        return;
    }
    // A raw body takes precedence: once one is set, even an empty one, the form variables are not
    // sent.
    rt::HttpRequest request = raw_ ? rt::HttpRequest::postBytes(url_, *raw_)
                                   : rt::HttpRequest::postForm(url_, form_.encode());
    std::weak_ptr<bool> alive = alive_;
    rt::HttpCallbacks callbacks;
    callbacks.onComplete = [this, alive](const rt::HttpResponse& response) {
        if (alive.lock())
            onAnswer(response);
    };
    callbacks.onError = [this, alive](const rt::HttpError& error) {
        if (alive.lock())
            fail(error.message);
    };
    transfer_ = http_->send(std::move(request), std::move(callbacks));
}

void PHPComm::fail(std::string_view why)
{
    trace(command_, "failed: " + std::string(why));
    rt::Event event(DATA_FAILED);
    dispatchEvent(event);
}

std::optional<nlohmann::json> PHPComm::parseReply(std::string_view text)
{
    // Drops a leading UTF-8 byte order mark; substr() just clips when the text is shorter than
    // three bytes.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The last argument turns exceptions off, so bad text yields a discarded value. Valid JSON
    // such as [1] is refused too, since onAnswer() looks fields up by key.
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

void PHPComm::onAnswer(const rt::HttpResponse& response)
{
    const std::string text = response.text();
    trace(command_, "reply " + text);
    // Checked before parsing, so an error status leaves the fields as they were even if its body
    // is JSON.
    if (!response.successful()) {
        fail("HTTP status " + std::to_string(response.status));
        return;
    }
    auto parsed = parseReply(text);
    if (!parsed) {
        fail("the reply is not a JSON object");
        return;
    }
    jsonObj = std::move(*parsed);
    info = textField(jsonObj, "info");
    status = textField(jsonObj, "status");
    const auto data = jsonObj.find("data");
    dataObj = data != jsonObj.end() ? *data : nlohmann::json();

    for (const auto& [key, value] : jsonObj.items())
        trace(command_, "field " + key + "=" + shown(value));
    if (dataObj.is_object()) {
        for (const auto& [key, value] : dataObj.items())
            trace(command_, "data " + key + "=" + shown(value));
    } else if (dataObj.is_array()) {
        for (std::size_t i = 0; i < dataObj.size(); ++i)
            trace(command_, "data " + std::to_string(i) + "=" + shown(dataObj[i]));
    }

    // Dispatched last, when listeners can read all the fields.
    rt::Event event(DATA_COMPLETE);
    dispatchEvent(event);
}

}  // namespace tovira
