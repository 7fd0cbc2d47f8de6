/*
 * Drives AnalyticsManager against a real AnalyticsLog and checks the JSON lines it leaves on disk.
 * Each test acts through the manager or through the stage's activate and deactivate handlers, then
 * reads the log file back and compares it whole, so a surplus line fails a test as surely as a
 * lost one. The key and channel must be in App::settings before init(), because the start line
 * carries them. Tests that need a clean slate midway delete the file between steps.
 */
#include "app/data/AnalyticsManager.h"

#include "tests/app/device/DeviceFacadeFixture.h"

#include "runtime/device/AnalyticsLog.h"
#include "runtime/display/Stage.h"

#include <fstream>

namespace {

using tovira::AnalyticsManager;
using tovira::App;

class AnalyticsManagerTest : public tovira::testing::DeviceFacadeFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it puts the stage into App and sets up the folders before the log
        // is attached.
        DeviceFacadeFixture::SetUp();
        App::settings.analyticsKey = "0123456789abcdef0123456789abcdef";
        App::settings.analyticsChannel = "360";
        App::analytics = std::make_shared<rt::AnalyticsLog>(log);
    }
    void TearDown() override
    {
        App::settings = tovira::Settings::defaults();
        DeviceFacadeFixture::TearDown();
    }

    std::vector<std::string> lines() const
    {
        // A log that does not exist gives an empty list, the same as a log without lines.
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Initialised from home, which is a base class member and therefore already built.
    std::filesystem::path log = home / "storage" / "analytics.jsonl";
};

TEST_F(AnalyticsManagerTest, TheRunStartsWithTheKeyAndChannelThenFollowsTheApplicationsFocus)
{
    AnalyticsManager::getOne().init();
    driver.stage->handleDeactivate();
    driver.stage->handleActivate();

    EXPECT_EQ(lines(), (std::vector<std::string>{
                           R"({"event":"start","key":"0123456789abcdef0123456789abcdef","channel":"360"})",
                           R"({"event":"resume"})",
                           R"({"event":"pause"})",
                           R"({"event":"resume"})",
                       }));
}

TEST_F(AnalyticsManagerTest, ASignInReportsTheIdAndTheAccountTypeOfItsKind)
{
    struct Case {
        const char* type;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Default", {R"({"event":"signIn","id":"7"})", R"({"event":"accountType","type":1})"}},
        {"RegistUser", {R"({"event":"signIn","id":"7"})", R"({"event":"accountType","type":2})"}},
        {"Guest", {R"({"event":"signIn","id":"7"})"}},
    };
    for (const Case& c : cases) {
        // Leaves only the current case's lines to compare.
        std::filesystem::remove(log);
        AnalyticsManager::getOne().loginSet("7", c.type);
        EXPECT_EQ(lines(), c.expected) << c.type;
    }
}

TEST_F(AnalyticsManagerTest, ASecondInitListensOnlyOnce)
{
    AnalyticsManager::getOne().init();
    AnalyticsManager::getOne().init();
    // Drops what the two init() calls wrote; a doubled listener would then show as two pause
    // lines.
    std::filesystem::remove(log);
    driver.stage->handleDeactivate();
    EXPECT_EQ(lines(), std::vector<std::string>{R"({"event":"pause"})"});
}

}  // namespace
