/*
 * Starts the application's services once per messenger mode and checks what they create on disk.
 * For each case a fresh home and settings go into App::startServices, the messenger, device info
 * and analytics are each used once, and the files they leave are looked up. stopServices must then
 * have emptied all three members of App.
 */
#include "app/App.h"

#include "tests/runtime/io/TempDir.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/device/Analytics.h"
#include "runtime/device/DeviceInfo.h"
#include "runtime/device/Messenger.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using tovira::App;

TEST(DeviceServicesTest, TheServicesMakeTheDesktopExtensionsInTheHomeAndTheConfiguredOutbox)
{
    struct Case {
        std::optional<std::string> outbox;  // under the home; unset: the default
        rt::MessengerOutbox::Mode mode;
        bool supported;
        bool installed;
    };
    const Case cases[] = {
        {std::nullopt, rt::MessengerOutbox::Mode::Installed, true, true},
        {"elsewhere", rt::MessengerOutbox::Mode::NotInstalled, true, false},
        {std::nullopt, rt::MessengerOutbox::Mode::Unsupported, false, false},
    };
    for (const Case& c : cases) {
        rt::test::TempDir home;
        tovira::Settings settings = tovira::Settings::defaults();
        settings.home = home.path();
        settings.packageDir = home / "package";
        // Without this the outbox falls back to storage/outbox under the home, the path worked out
        // again below.
        if (c.outbox)
            settings.messengerOutbox = home / *c.outbox;
        settings.messenger = c.mode;
        rt::ManualClock clock;
        rt::Loop loop(clock);
        App::traceSink = [](std::string_view) {};
        App::startServices(loop, settings);

        EXPECT_EQ(App::messenger->isSupported(), c.supported);
        EXPECT_EQ(App::messenger->isInstalled(), c.installed);
        App::messenger->registerApp("wx");
        const fs::path outbox = c.outbox ? home / *c.outbox : home / "storage" / "outbox";
        // Being supported is what counts here, not being installed: the NotInstalled case still
        // writes its registration, while Unsupported writes none.
        EXPECT_EQ(fs::exists(outbox / "registrations.jsonl"), c.supported);
        const auto id = App::deviceInfo->deviceId();
        // Fatal, because a missing id makes the file check after it pointless.
        ASSERT_TRUE(id);
        EXPECT_TRUE(fs::exists(home / "storage" / "device_id"));
        App::analytics->resume();
        EXPECT_TRUE(fs::exists(home / "storage" / "analytics.jsonl"));

        // Called while the loop, the clock and the home folder still exist; they go at the end of
        // this pass.
        App::stopServices();
        App::traceSink = nullptr;
        EXPECT_FALSE(App::messenger);
        EXPECT_FALSE(App::deviceInfo);
        EXPECT_FALSE(App::analytics);
    }
    // Keeps the last case's settings from reaching a later test.
    App::settings = tovira::Settings::defaults();
}

}  // namespace
