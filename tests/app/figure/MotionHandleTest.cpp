/*
 * Checks the choice of a motion, which consists of a main model and a companion whose name ends in
 * "_v". Choosing fetches what is not cached, puts the keyframes on each worn part at frame 0,
 * exchanges the companion in the scene and starts playback after a delay. Only a choice that had
 * to fetch something shows the overlay and is saved. Tests therefore wait for a save after a
 * fetch, but simply advance the clock for a cached motion.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/AppProbes.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/figure/MotionHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/guide/UIGuidePage.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

using namespace tovira;

namespace {

// Both halves of wmocy_b001 are put in the package, because a motion without its companion would
// be only half fetched.
class MotionHandleTest : public tovira::test::DressingFixture {
protected:
    void SetUp() override
    {
        DressingFixture::SetUp();
        package_.putModel("w", "motion", "wmocy_b001", false);
        package_.putModel("w", "motion", "wmocy_b001_v", false);
    }
    // Reads the companion names through the app's probe as a JSON array, so one left over from
    // another motion shows as an extra entry.
    nlohmann::json companions() { return appProbe()["companions"]; }
    // Every part carries the motion from frame 0 and stands still, or plays it.
    void expectParts(const std::string& motion, bool playing)
    {
        // These are the parts of the default dress; a test with another outfit would need other
        // keys.
        for (const char* key : {"face", "hair", "suit", "shoe"}) {
            auto part = App::bodys[key];
            // A failed ASSERT leaves only this helper, not the test that called it, but it does
            // keep the next line from reading a null label.
            ASSERT_TRUE(part->label(motion)) << key;
            EXPECT_EQ(part->label(motion)->from, 0) << key;
            EXPECT_EQ(part->isPlaying(), playing) << key;
        }
    }
};

}  // namespace

TEST_F(MotionHandleTest, AMotionChosenTheFirstTimeIsFetchedWithItsCompanionSavedAndStartsHalfASecondLater)
{
    wear(AvatarUtils::defaultDress("w"));
    (*DataBaseOperator::recordDatas)[0]["isGuide"] = true;
    // Marks where the requests for dressing end, so the comparison below sees only those for the
    // motion.
    const std::size_t before = gets().size();
    choose("motion,wmocy_b001");
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(package_.pumpUntil([this] { return saves() == 1; }));
    const auto all = gets();
    // Order counts as well: the main motion is requested before its companion.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<std::string>{"assets/w/motion/wmocy_b001.m3d", "assets/w/motion/wmocy_b001_v.m3d"}));
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(App::motionNow->id, "wmocy_b001");
    EXPECT_EQ(App::me_info->motion, "wmocy_b001");
    EXPECT_EQ(companions(), nlohmann::json::array({"wmocy_b001_v"}));
    // The parts already carry the new motion but stand still until the start delay has passed.
    expectParts("wmocy_b001", false);
    EXPECT_FALSE(App::bodys["hair"]->label("wmocy_a000")) << "the old motion's keyframes are gone";
    auto guide = UIGuidePage::built();
    ASSERT_TRUE(guide && guide->stage());
    EXPECT_EQ(guide->page(), 5);
    package_.advance(MotionHandle::kStartDelayMs - 1);
    expectParts("wmocy_b001", false);
    package_.advance(1);
    expectParts("wmocy_b001", true);
}

TEST_F(MotionHandleTest, ThePlayingMotionAgainReturnsToIdleAndACachedOneSwitchesWithoutOverlayOrSave)
{
    wear(AvatarUtils::defaultDress("w"));
    choose("motion,wmocy_b001");
    ASSERT_TRUE(package_.pumpUntil([this] { return saves() == 1; }));
    const std::size_t fetched = gets().size();
    struct Step {
        const char* chosen;
        const char* now;
    };
    // wmocy_b001 is playing at the start. Choosing it returns to wmocy_a000, choosing it again
    // brings it back from the cache, and a third choice returns to idle once more.
    for (const Step& s : {Step{"wmocy_b001", "wmocy_a000"}, Step{"wmocy_b001", "wmocy_b001"}, Step{"wmocy_b001", "wmocy_a000"}}) {
        choose(std::string("motion,") + s.chosen);
        EXPECT_FALSE(overlayShown()) << s.now;
        EXPECT_EQ(App::motionNow->id, s.now);
        // The companion changes at once with the motion, before the start delay.
        EXPECT_EQ(companions(), nlohmann::json::array({std::string(s.now) + "_v"}));
        package_.advance(MotionHandle::kStartDelayMs);
        expectParts(s.now, true);
    }
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(gets().size(), fetched);
}

TEST_F(MotionHandleTest, OnlyTheMissingFileIsFetchedAndAForeignCompanionInTheSceneIsTakenOut)
{
    wear(AvatarUtils::defaultDress("w"));
    choose("motion,wmocy_b001");
    ASSERT_TRUE(package_.pumpUntil([this] { return saves() == 1; }));
    choose("motion,wmocy_b001");  // idle again
    // Something else (the photo mode, a sex change) left a companion the handler did not put in.
    App::Array_char["wmocy_a000_v"]->removeFromParent();
    // The companion goes into the scene and is then erased from the cache. The handler can no
    // longer find this node by looking in the cache, yet has to take it out.
    App::scene->addChild(App::Array_char["wmocy_b001_v"]);
    App::Array_char.erase("wmocy_b001_v");
    const std::size_t before = gets().size();
    choose("motion,wmocy_b001");
    ASSERT_TRUE(package_.pumpUntil([this] { return saves() == 2; }));
    // The main motion is still cached, so exactly one request is allowed.
    EXPECT_EQ(gets().size(), before + 1);
    EXPECT_EQ(gets().back(), "assets/w/motion/wmocy_b001_v.m3d");
    // A single entry shows that the stray node was removed before the newly fetched companion of
    // the same name went in.
    EXPECT_EQ(companions(), nlohmann::json::array({"wmocy_b001_v"}));
}
