/*
 * Checks how a chosen hair is validated, fetched or taken from the cache, and put on the figure
 * after a delay. A test dresses the default figure, calls choose(), pumps until the model is in
 * App::Array_char and then advances the clock by the delay that applies. The worn code in
 * App::me_info, the part in App::bodys, the overlay and the save count change together at the end
 * of that delay. A fetched model and a cached one have different delays, so the constant used must
 * fit the way the model arrives.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/main/figure/CommonHandle.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/figure/ModelHandle.h"
#include "app/loaders/AssetFetch.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "runtime/core/Log.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"

using namespace tovira;

namespace {

class ModelHandleTest : public tovira::test::DressingFixture {};

}  // namespace

TEST_F(ModelHandleTest, ChoicesThatAreNotOneItemOfAKnownKindChangeNothing)
{
    wear(AvatarUtils::defaultDress("w"));
    // A copy, because a reference would follow the changes that this test has to detect.
    const RoleVO before = *App::me_info;
    // Counted after dressing, so that requests made by wear() do not matter.
    const std::size_t requests = gets().size();
    // The values include a missing or too short code, path characters, another folder, a kind that
    // cannot be chosen and whair_0001, which the default dress already wears.
    for (const char* value : {"model", "model,wha", "model,../x/whair_0002", "..,whair_0002", "model,wbody_0001",
                              "model,whair_0001", "model,wface_0001", "model,w\\hair_0002"}) {
        choose(value);
        package_.advance(1000);
        EXPECT_FALSE(overlayShown()) << value;
        EXPECT_EQ(App::me_info->hair, before.hair) << value;
        EXPECT_EQ(App::me_info->face, before.face) << value;
    }
    // A refused value must be stopped before a request is sent, not only before the swap.
    EXPECT_EQ(gets().size(), requests);
    EXPECT_EQ(saves(), 0);
}

TEST_F(ModelHandleTest, AHairNotCachedIsFetchedUnderTheOverlayAndEntersHalfASecondLaterAsTheClock)
{
    package_.putModel("w", "model", "whair_0002", false);
    wear(AvatarUtils::defaultDress("w"));
    // The capture has to exist before choose(), which writes the line looked for below.
    rt::LogCapture log;
    choose("model,whair_0002");
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(log.contains("replaceModel:whair_0002,ha")) << log.text();
    // The delay counts from the arrival of the model, so the clock is moved only once the cache
    // holds it.
    ASSERT_TRUE(package_.pumpUntil([] { return App::Array_char.count("whair_0002") > 0; }));
    EXPECT_EQ(gets().back(), "assets/w/model/whair_0002.m3d");
    // One millisecond short of the delay: the old hair and the overlay must still be there.
    package_.advance(ModelHandle::kDownloadDelayMs - 1);
    EXPECT_EQ(partName("hair"), "whair_0001");
    EXPECT_TRUE(overlayShown());
    package_.advance(1);
    EXPECT_EQ(partName("hair"), "whair_0002");
    EXPECT_TRUE(inScene("hair"));
    // The old hair stays in the cache for later use but has left the scene.
    EXPECT_FALSE(App::Array_char["whair_0001"]->parent());
    EXPECT_EQ(App::Array_char["whair_0001"]->timelineLength(), 0) << "a part taken off loses its keyframes";
    // App::mesh has to move to the new hair; otherwise it would stay on a mesh that is no longer
    // in the scene.
    EXPECT_EQ(App::mesh.get(), App::bodys["hair"]->firstChildMesh());
    EXPECT_EQ(App::me_info->hair, "whair_0002");
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(saves(), 1);
}

TEST_F(ModelHandleTest, ACachedHairEntersAfterATenthOfASecondWithoutTheOverlay)
{
    wear(AvatarUtils::defaultDress("w"));
    App::me_info->hair = "whair_0009";  // the default hair is cached, not worn
    choose("model,whair_0001");
    EXPECT_FALSE(overlayShown());
    package_.advance(ModelHandle::kCachedDelayMs);
    EXPECT_EQ(App::me_info->hair, "whair_0001");
    EXPECT_EQ(saves(), 1);
}

TEST_F(ModelHandleTest, TwoCachedChoicesInsideTheDelaySwapOnceToTheLastOneWhichAnimates)
{
    package_.putModel("w", "model", "whair_0002", false);
    package_.putModel("w", "model", "whair_0003", false);
    wear(AvatarUtils::defaultDress("w"));
    // Caches two more hairs and ends with whair_0003 worn, so the two choices that follow are both
    // cached and both different from the worn one.
    for (const std::string code : {"whair_0002", "whair_0003"}) {
        choose("model," + code);
        ASSERT_TRUE(package_.pumpUntil([&] { return App::Array_char.count(code) > 0; }));
        package_.advance(ModelHandle::kDownloadDelayMs);
    }
    ASSERT_EQ(App::me_info->hair, "whair_0003");
    // The two downloads were saved as well; clearing the count leaves only the swap below to be
    // counted.
    saves_ = 0;
    choose("model,whair_0001");
    // Half of the tenth of a second has passed, so the first swap is still waiting when the second
    // choice comes.
    package_.advance(50);
    choose("model,whair_0002");
    // The clock ends 150 ms after the first choice, past the 100 ms at which its swap was due. Had
    // it not been replaced, there would be two saves.
    package_.advance(ModelHandle::kCachedDelayMs);
    EXPECT_EQ(App::me_info->hair, "whair_0002");
    EXPECT_EQ(saves(), 1);
    // The choice that was dropped must not keep keyframes from a swap that did not happen.
    EXPECT_EQ(App::Array_char["whair_0001"]->timelineLength(), 0);
    auto hair = App::bodys["hair"];
    EXPECT_EQ(hair->timelineLength(), tovira::test::AvatarPackage::kMotionFrames);
    EXPECT_TRUE(hair->isPlaying());
}

TEST_F(ModelHandleTest, AModelThatNeverArrivesRemovesTheOverlayAndLeavesTheDressAsItWas)
{
    wear(AvatarUtils::defaultDress("w"));
    rt::LogCapture log;
    choose("model,whair_0404");
    EXPECT_TRUE(overlayShown());
    // Every round moves the clock by one retry delay, so the next attempt falls due until the
    // fetch gives up and the overlay goes.
    ASSERT_TRUE(package_.pumpUntil([this] {
        package_.advance(AssetFetch::kRetryDelayMs);
        return !overlayShown();
    }));
    EXPECT_EQ(App::me_info->hair, "whair_0001");
    EXPECT_EQ(partName("hair"), "whair_0001");
    // A failed choice must not stop the hair that is still worn.
    EXPECT_TRUE(App::bodys["hair"]->isPlaying());
    EXPECT_TRUE(log.contains("whair_0404")) << log.text();
    EXPECT_EQ(saves(), 0);
    EXPECT_TRUE(toastShows(CommonHandle::kFailedText));
}

TEST_F(ModelHandleTest, AfterASwapEveryPartFinishesThePassOnceAndAllRestartTogether)
{
    package_.putModel("w", "model", "whair_0002", false);
    wear(AvatarUtils::defaultDress("w"));
    // Brings the figure into the middle of its motion, so the swap does not happen at frame 0 by
    // chance.
    for (int i = 0; i < 10; ++i)
        App::scene->tick();
    choose("model,whair_0002");
    ASSERT_TRUE(package_.pumpUntil([] { return App::Array_char.count("whair_0002") > 0; }));
    package_.advance(ModelHandle::kDownloadDelayMs);
    const int last = tovira::test::AvatarPackage::kMotionFrames - 1;
    // The suit is not exchanged, so it shows what a swap does to the parts that stay on.
    auto suit = App::bodys["suit"];
    ASSERT_TRUE(suit->currentLabel());
    EXPECT_EQ(suit->currentLabel()->name, "temp");
    EXPECT_EQ(suit->currentLabel()->from, 0) << "the new hair's clock starts at its own frame";
    EXPECT_EQ(suit->currentLabel()->to, last);
    // The pass runs from 0 to last inclusive, which takes last + 1 ticks.
    for (int i = 0; i <= last; ++i)
        App::scene->tick();
    EXPECT_FALSE(suit->isPlaying());
    package_.advance(CommonHandle::kRestartDelayMs);
    // Equal frames matter here: parts that restarted at different moments would drift apart.
    for (const char* key : {"hair", "face", "suit", "shoe"}) {
        ASSERT_TRUE(App::bodys[key]->currentLabel()) << key;
        EXPECT_EQ(App::bodys[key]->currentLabel()->name, "wmocy_a000") << key;
        EXPECT_TRUE(App::bodys[key]->isPlaying()) << key;
        EXPECT_EQ(App::bodys[key]->currentFrame(), 0) << key;
    }
}
