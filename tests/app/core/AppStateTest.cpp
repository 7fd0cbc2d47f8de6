/*
 * Checks the application's shared state and its small value types: catalogue lookup, motion
 * records, load and parameter events, launch values, services and the user profile. Much of this
 * state is static and survives from one test to the next, so tests that change it reset it or
 * configure the defaults again before they end. The event and record tests need no such care, as
 * they work on local objects.
 */
#include "app/App.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/data/PersonalData.h"
#include "app/data/ShopData.h"
#include "app/main/load/LoadEvent.h"
#include "app/vo/BackVo.h"

#include "runtime/core/Clock.h"
#include "runtime/core/EventDispatcher.h"
#include "runtime/core/Loop.h"
#include "runtime/io/Paths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nlohmann::json;

// Fills the static catalogue with four lines: two for men's hair, so that the choice of the first
// can be seen, and a mocy line that has no data list.
struct ShopDataFixture : ::testing::Test {
    void SetUp() override
    {
        tovira::ShopData::jsonDatas = std::vector<json>{
            json{{"type", "hair"}, {"sex", "w"}, {"status", "y"}, {"total", 1}, {"data", json::array({"whair_0001"})}},
            json{{"type", "hair"}, {"sex", "m"}, {"status", "y"}, {"total", 1}, {"data", json::array({"mhair_0001"})}},
            json{{"type", "hair"}, {"sex", "m"}, {"status", "y"}, {"total", 1}, {"data", json::array({"mhair_0002"})}},
            json{{"type", "mocy"}, {"sex", "w"}, {"status", "y"}, {"total", 0}},
        };
    }
    void TearDown() override { tovira::ShopData::reset(); }
};

TEST_F(ShopDataFixture, TheFirstLineOfTheTypeAndSexGivesItsOwnItemList)
{
    struct Case {
        const char* type;
        const char* sex;
        std::optional<std::string> first;  // unset: no list
    };
    // Type and sex are compared exactly, including case. Two lines match hair and m, and the
    // earlier one wins, giving mhair_0001. A line found without data gives null, just like no line
    // at all.
    const Case cases[] = {
        {"hair", "m", "mhair_0001"},
        {"hair", "w", "whair_0001"},
        {"hair", "M", std::nullopt},
        {"Hair", "m", std::nullopt},
        {"shoe", "m", std::nullopt},
        {"mocy", "w", std::nullopt},  // a line without data
    };
    for (const auto& c : cases) {
        json* list = tovira::ShopData::getDataObj(c.type, c.sex);
        if (!c.first) {
            EXPECT_EQ(list, nullptr) << c.type << " " << c.sex;
            continue;
        }
        ASSERT_NE(list, nullptr) << c.type << " " << c.sex;
        EXPECT_EQ((*list)[0], *c.first);
    }
    // Not a copy: a change through it is seen by the next reader.
    tovira::ShopData::getDataObj("hair", "m")->push_back("mhair_0009");
    // Index 1 is the first men's hair line; its single item plus the one pushed through the
    // pointer makes two. The pointer leads into the catalogue itself, so it must not be kept past
    // a reset.
    EXPECT_EQ((*tovira::ShopData::jsonDatas)[1]["data"].size(), 2u);
}

TEST(ShopData, NothingIsFoundBeforeTheCatalogueIsRead)
{
    // An earlier test may have left a catalogue behind. After the reset there is none, and the
    // lookup must answer null instead of reading it.
    tovira::ShopData::reset();
    EXPECT_EQ(tovira::ShopData::getDataObj("hair", "m"), nullptr);
}

TEST(BackVo, AMotionRecordKeepsTheCodeUnchanged)
{
    const auto vo = tovira::BackVo::backToMotionVO("wmocy_a000");
    ASSERT_NE(vo, nullptr);
    EXPECT_EQ(vo->id, "wmocy_a000");
    // Each call makes a new record, so changing one does not affect another with the same code.
    EXPECT_NE(tovira::BackVo::backToMotionVO("wmocy_a000"), vo);
}

TEST(LoadEvent, ThePercentIsStoredAsAnIntegerCuttingTheFraction)
{
    struct Case {
        double in;
        int out;
    };
    // The value is cut, not rounded, and not limited to 100: 99.9 gives 99 and 409.6 gives 409.
    // NaN needs its own handling, since converting it to int is undefined in C++.
    for (const Case c : {Case{0, 0}, Case{99.9, 99}, Case{100, 100}, Case{409.6, 409}, Case{NAN, 0}}) {
        tovira::LoadEvent e(tovira::LoadEvent::LOAD_PROGRESS, c.in);
        EXPECT_EQ(e.percent(), c.out) << c.in;
    }
    EXPECT_EQ(tovira::LoadEvent::LOAD_PROGRESS, "load progress");
    EXPECT_EQ(tovira::LoadEvent::LOAD_COMPLETE, "load complete");
}

TEST(ParamEvent, ListenersReceiveTheParameterObjectUnchangedAndItDoesNotBubble)
{
    rt::EventDispatcher source;
    json seen;
    source.on<tovira::ParamEvent>("txtChange", [&](tovira::ParamEvent& e) { seen = e.param(); });
    tovira::ParamEvent event("txtChange", json{{"text", "你好"}});
    source.dispatchEvent(event);
    // Dispatch is synchronous: the listener has already run when dispatchEvent returns, so no loop
    // is needed.
    EXPECT_EQ(seen, (json{{"text", "你好"}}));
    EXPECT_FALSE(event.bubbles());
}

TEST(App, ResetGivesTheLaunchValuesAndConfigureTakesTheSettings)
{
    tovira::Settings s = tovira::Settings::defaults();
    s.assetBase = "http://assets.example/";
    s.motionKey = {1, 2, 3, 4, 5, 6, 7};
    // Configured before the reset on purpose: the web path and the key, which is taken from
    // motionKey, must survive it, while the session values changed below must not.
    tovira::App::configure(s);
    tovira::App::sex = "m";
    tovira::App::loginState = tovira::App::OFFICIAL_ACCOUNT;
    tovira::App::bodys["hair"] = nullptr;
    tovira::App::faceMode = 2;
    tovira::App::motionEffectInfos.emplace();
    tovira::App::reset();

    EXPECT_EQ(tovira::App::WEB_PATH, "http://assets.example/");
    EXPECT_EQ(tovira::App::KEY, (tovira::Key7{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(tovira::App::sex.has_value());
    EXPECT_EQ(tovira::App::loginState, tovira::App::OFFLINE);
    EXPECT_TRUE(tovira::App::bodys.empty());
    EXPECT_EQ(tovira::App::faceMode, 0);
    EXPECT_FALSE(tovira::App::motionEffectInfos.has_value());
    // NaN stands for a scale not yet set. It compares unequal even to itself, so only isnan can
    // test for it.
    EXPECT_TRUE(std::isnan(tovira::App::SCENE_SCALE));
    EXPECT_EQ(tovira::App::BASE_PATH, "Public/");
    // The 2D face side, kept as a whole number of pixels, drops the fraction.
    EXPECT_EQ(static_cast<int>(tovira::App::faceTexWidth), 409);

    // The configured address and key outlive reset(), so the defaults are put back for the tests
    // that follow.
    tovira::App::configure(tovira::Settings::defaults());
    tovira::App::reset();
}

TEST(App, ServicesFollowTheSettingsHomeAndPackage)
{
    rt::ManualClock clock;
    rt::Loop loop(clock);
    tovira::Settings s = tovira::Settings::defaults();
    s.home = "/tmp/some-home";
    s.packageDir = "/tmp/some-package";
    // Documents and storage become subfolders of home, while the package folder is used exactly as
    // given.
    tovira::App::startServices(loop, s);
    ASSERT_NE(tovira::App::paths, nullptr);
    EXPECT_EQ(tovira::App::paths->documents(), std::filesystem::path("/tmp/some-home/documents"));
    EXPECT_EQ(tovira::App::paths->storage(), std::filesystem::path("/tmp/some-home/storage"));
    EXPECT_EQ(tovira::App::paths->package(), std::filesystem::path("/tmp/some-package"));
    EXPECT_EQ(tovira::App::loop, &loop);
    EXPECT_NE(tovira::App::http, nullptr);
    EXPECT_NE(tovira::App::files, nullptr);
    // App keeps the address of the local loop, so the services must be stopped before this
    // function returns.
    tovira::App::stopServices();
    EXPECT_EQ(tovira::App::http, nullptr);
    EXPECT_EQ(tovira::App::loop, nullptr);
    tovira::App::configure(tovira::Settings::defaults());
}

TEST(PersonalData, ResetClearsTheProfile)
{
    tovira::PersonalData::sex = "w";
    tovira::PersonalData::initDress = json{{"hair", "whair_0001"}};
    // Afterwards sex is unset and initDress is JSON null, not an empty object; code that reads the
    // profile has to expect both.
    tovira::PersonalData::reset();
    EXPECT_FALSE(tovira::PersonalData::sex.has_value());
    EXPECT_TRUE(tovira::PersonalData::initDress.is_null());
}

}  // namespace
