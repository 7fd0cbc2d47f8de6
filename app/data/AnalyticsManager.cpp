/*
 * Passes the application's life cycle and sign-ins on to the analytics extension. init hooks the
 * stage's events and starts the extension; loginSet later reports accounts through the same
 * App::analytics pointer, which is tested anew at each use, so calls do nothing while it is null.
 */
#include "app/data/AnalyticsManager.h"

#include "app/App.h"

#include "runtime/device/Analytics.h"
#include "runtime/display/Stage.h"

namespace tovira {

namespace {

constexpr int kGuestAccount = 1;
constexpr int kMemberAccount = 2;

}  // namespace

AnalyticsManager& AnalyticsManager::getOne()
{
    static AnalyticsManager one;
    return one;
}

void AnalyticsManager::init()
{
    // Dropped before the check below, so a repeated init neither doubles the reports nor leaves
    // old listeners behind when the extension is gone.
    activate_.disconnect();
    deactivate_.disconnect();
    if (!App::analytics) {
        App::trace("AnalyticsManager: no analytics extension, nothing is reported");
        return;
    }
    if (App::stage) {
        activate_ = App::stage->on("activate", [](rt::Event&) {
            if (App::analytics)
                App::analytics->resume();
        });
        deactivate_ = App::stage->on("deactivate", [](rt::Event&) {
            if (App::analytics)
                App::analytics->pause();
        });
    }
    App::analytics->start(App::settings.analyticsKey, App::settings.analyticsChannel);
    App::analytics->resume();
}

void AnalyticsManager::loginSet(const std::string& id, const std::string& type)
{
    if (!App::analytics)
        return;
    App::analytics->signIn(id);
    if (type == "Default")
        App::analytics->setAccountType(kGuestAccount);
    else if (type == "RegistUser")
        App::analytics->setAccountType(kMemberAccount);
}

}  // namespace tovira
