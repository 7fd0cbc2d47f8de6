/*
 * Gives the device tests a stage, temporary folders and a recording messenger, all wired into the
 * static members of App. SetUp fills those members and TearDown empties them again, since they
 * outlive each fixture object. A test adds its own messenger or analytics after the base SetUp,
 * acts, and then looks at the fake's calls, the captured trace lines or the toasts found on the
 * stage.
 */
#pragma once

#include "app/App.h"
#include "app/ambrook/display/GameView.h"

#include "tests/app/shell/StageDriver.h"
#include "tests/runtime/io/TempDir.h"

#include "runtime/device/Messenger.h"
#include "runtime/display/Sprite.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tovira::testing {

// Counts what reaches the messenger and answers as told.
class FakeMessenger final : public rt::Messenger {
public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        // Stays 0 for a registration, which has no scene.
        int scene = 0;
    };

    // These two are answered directly and leave no entry in calls, so an empty list means that
    // neither a registration nor a send came through.
    bool supported = true;
    bool installed = true;
    // What registerApp and each send return; the call is recorded even when this is false.
    bool answer = true;
    std::vector<Call> calls;

    bool isSupported() override { return supported; }
    bool registerApp(std::string_view appId) override { return record("register", {std::string(appId)}, 0); }
    bool isInstalled() override { return installed; }
    bool sendEmoticon(std::string_view gif, std::string_view title, int scene) override
    {
        return record("emoticon", {std::string(gif), std::string(title)}, scene);
    }
    bool sendLink(std::string_view thumb, std::string_view url, std::string_view title, std::string_view description,
                  int scene) override
    {
        return record("link", {std::string(thumb), std::string(url), std::string(title), std::string(description)},
                      scene);
    }
    bool sendImage(std::string_view image, std::string_view title, int scene) override
    {
        return record("image", {std::string(image), std::string(title)}, scene);
    }

private:
    bool record(std::string op, std::vector<std::string> args, int scene)
    {
        calls.push_back({std::move(op), std::move(args), scene});
        return answer;
    }
};

// A stage at design size, the application's folders in a fresh home and the
// diagnostic lines captured; the extensions are the test's to set.
class DeviceFacadeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // App gets a plain pointer; the stage belongs to driver and lives only as long as the
        // fixture.
        App::stage = driver.stage.get();
        GameView::game_width = 640;
        GameView::game_height = 960;
        // All three folders lie under the temporary home, so files made by one test are not seen
        // by the next.
        App::paths = std::make_shared<const rt::Paths>(home / "documents", home / "storage", home / "package");
        // The sink captures this fixture, which is why TearDown has to clear it before the object
        // goes.
        App::traceSink = [this](std::string_view line) { traces.emplace_back(line); };
    }
    void TearDown() override
    {
        App::messenger.reset();
        App::analytics.reset();
        App::paths.reset();
        App::traceSink = nullptr;
        App::reset();
        GameView::game_width = 0;
        GameView::game_height = 0;
    }

    // The texts of the toasts on the stage, bottom to top.
    std::vector<std::string> toasts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < driver.stage->numChildren(); ++i) {
            // A toast is recognised by its shape: a Sprite whose first child is a TextField. Other
            // children of the stage are passed over, and the child count is checked before
            // childAt(0) is asked for.
            auto* box = dynamic_cast<rt::Sprite*>(driver.stage->childAt(i));
            auto* field = box && box->numChildren() > 0 ? dynamic_cast<rt::TextField*>(box->childAt(0)) : nullptr;
            if (field)
                texts.push_back(field->text());
        }
        return texts;
    }

    StageDriver driver;
    rt::test::TempDir home;
    std::vector<std::string> traces;
};

}  // namespace tovira::testing
