/*
 * Records each analytics call as one JSON line in a local file, with the kind of call under
 * "event" and its arguments beside it.
 */
#include "runtime/device/AnalyticsLog.h"

#include "runtime/core/Log.h"
#include "runtime/device/JsonLines.h"

namespace rt {

AnalyticsLog::AnalyticsLog(std::filesystem::path file) : file_(std::move(file)) {}

void AnalyticsLog::start(std::string_view appKey, std::string_view channel)
{
    append({{"event", "start"}, {"key", appKey}, {"channel", channel}});
}

void AnalyticsLog::resume()
{
    append({{"event", "resume"}});
}

void AnalyticsLog::pause()
{
    append({{"event", "pause"}});
}

void AnalyticsLog::signIn(std::string_view accountId)
{
    append({{"event", "signIn"}, {"id", accountId}});
}

void AnalyticsLog::setAccountType(int type)
{
    append({{"event", "accountType"}, {"type", type}});
}

void AnalyticsLog::append(const nlohmann::ordered_json& line)
{
    // A failed write is only noted in the diagnostic log; the caller is not told and the line is
    // not retried.
    Status appended = appendJsonLine(file_, line);
    if (!appended)
        Log::write("analytics: a report is lost: " + appended.error().message);
}

}  // namespace rt
