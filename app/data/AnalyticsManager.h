#pragma once

#include "runtime/core/Signal.h"

#include <string>

namespace tovira {

// The root view's reports to the usage-analytics extension (App::analytics):
// the run's start, its pauses and resumes, and every account sign-in.
// One for the process, reached through getOne().
// Threads: the loop thread only.
class AnalyticsManager {
public:
    static AnalyticsManager& getOne();

    // Starts the analytics with the deployment's application key and channel,
    // reports a resume once, and from then on a resume at every activation of
    // the application and a pause at every deactivation (heard on App::stage).
    // Called once, by the root view's constructor; a second call starts anew.
    void init();

    // Reports a sign-in of the account `id` (decimal text), then its account
    // type: "Default" (a guest) gives the custom type 1, "RegistUser" (a member)
    // type 2, any other text sets no type.
    void loginSet(const std::string& id, const std::string& type);

private:
    AnalyticsManager() = default;

    rt::ScopedConnection activate_;
    rt::ScopedConnection deactivate_;
};

}  // namespace tovira
