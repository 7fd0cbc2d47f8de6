#pragma once

#include "runtime/device/Analytics.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace rt {

// The desktop analytics: every report is one JSON line appended to a file
// (storage/analytics.jsonl):
//   {"event":"start","key":K,"channel":C}  {"event":"resume"}  {"event":"pause"}
//   {"event":"signIn","id":"7"}  {"event":"accountType","type":1}
// Reporting never fails for the caller: a line that cannot be written is lost,
// with a diagnostic line.
class AnalyticsLog final : public Analytics {
public:
    explicit AnalyticsLog(std::filesystem::path file);

    void start(std::string_view appKey, std::string_view channel) override;
    void resume() override;
    void pause() override;
    void signIn(std::string_view accountId) override;
    void setAccountType(int type) override;

private:
    void append(const nlohmann::ordered_json& line);

    std::filesystem::path file_;
};

}  // namespace rt
