/*
 * Dresses a figure, makes one catalogue choice as a "folder,code" string and checks what is worn,
 * shown and saved afterwards. A test calls wear() first, then choose(), and then lets fetches and
 * delays run through settle() or package_.advance(). Results are read back from shared globals:
 * App::me_info holds the codes, App::bodys the worn parts and App::Array_char the cached models.
 * Reading them before the delay has passed would show the old outfit, so each check comes after a
 * wait or tests the overlay in between.
 */
#include "DressingFixture.h"

#include "app/App.h"
#include "app/main/figure/ClothesHandle.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/figure/CommonHandle.h"
#include "app/main/figure/SuitHandle.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/guide/UIGuidePage.h"
#include "runtime/core/Log.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <algorithm>
#include <array>

using namespace tovira;

namespace {

// me_info's yifu, kuzi, suit and shoe.
using Outfit = std::array<std::string, 4>;

// A slot without a value becomes "-", which keeps it apart from "0", the value the cases use for a
// slot where nothing is worn.
Outfit outfit()
{
    const RoleVO& r = *App::me_info;
    return {r.yifu.value_or("-"), r.kuzi.value_or("-"), r.suit.value_or("-"), r.shoe.value_or("-")};
}

// Starts from the default dress so that the slots outside Outfit, such as hair and face, keep
// usable values. The index order must match outfit(), because the tests compare one with the
// other.
RoleVO dressed(const Outfit& o)
{
    RoleVO dress = AvatarUtils::defaultDress("w");
    dress.yifu = o[0];
    dress.kuzi = o[1];
    dress.suit = o[2];
    dress.shoe = o[3];
    return dress;
}

// Follows part, material, layer and texture, and gives an empty string when one link is missing,
// so a comparison fails with a message instead of reading through null.
std::string picture(const std::string& key, const std::string& material)
{
    auto part = App::bodys[key];
    auto m = part ? part->findMaterial(material) : nullptr;
    auto layer = m ? m->firstTextureLayer() : nullptr;
    return layer && layer->texture() ? layer->texture()->name() : "";
}

// Supplies the models and pictures behind the codes that the tests choose. A code used in a new
// test has to be put here first, or its fetch finds nothing to load.
class LowerBodyTest : public tovira::test::DressingFixture {
protected:
    void SetUp() override
    {
        DressingFixture::SetUp();
        for (const char* name : {"wyifu_0000", "wyifu_0001", "wyifu_0002", "wkuzi_0000", "wkuzi_0001", "wsuit_5000",
                                 "wsuit_5001", "wsuit_5002", "wshoe_0001", "wyifuT01"})
            package_.putModel("w", "model", name, false);
        // Two pictures for one model: the code wyifu_wyifuT01_0002 names the model wyifuT01 in its
        // middle part, and the whole code is the picture's file name.
        package_.putPicture("assets/w/texture/wyifu_wyifuT01_0001.png", 3, 3, false);
        package_.putPicture("assets/w/texture/wyifu_wyifuT01_0002.png", 5, 5, false);
    }
};

}  // namespace

// The rows fix these rules: a top or trousers replace a suit and bring the bare _0000 piece for
// the other half; a suit sets both halves to "0"; choosing what is worn goes back to the _0000
// piece. In the rows wsuit_5000 goes with shoes, while wsuit_5001 and wsuit_5002 clear them.
TEST_F(LowerBodyTest, EachChoiceLeavesTheOutfitThatTheRulesOfSuitsTopsAndShoesMake)
{
    struct Case {
        Outfit before;
        const char* chosen;
        Outfit after;
        std::vector<const char*> worn;  // bodys keys holding a part afterwards, of yifu kuzi suit shoe
    };
    // Row four traced: the figure wears only wsuit_5001 and chooses wkuzi_0001. The suit becomes
    // "0", the missing top is filled with wyifu_0000 and the shoes return as wshoe_0000, so three
    // parts are worn.
    const Case cases[] = {
        {{"wyifu_0001", "wkuzi_0001", "0", "wshoe_0001"}, "wyifu_0002", {"wyifu_0002", "wkuzi_0001", "0", "wshoe_0001"}, {"yifu", "kuzi", "shoe"}},
        {{"wyifu_0001", "wkuzi_0001", "0", "wshoe_0001"}, "wyifu_0001", {"wyifu_0000", "wkuzi_0001", "0", "wshoe_0001"}, {"yifu", "kuzi", "shoe"}},
        {{"0", "0", "wsuit_0000", "wshoe_0000"}, "wyifu_0001", {"wyifu_0001", "wkuzi_0000", "0", "wshoe_0000"}, {"yifu", "kuzi", "shoe"}},
        {{"0", "0", "wsuit_5001", "0"}, "wkuzi_0001", {"wyifu_0000", "wkuzi_0001", "0", "wshoe_0000"}, {"yifu", "kuzi", "shoe"}},
        {{"wyifu_0001", "wkuzi_0001", "0", "wshoe_0001"}, "wsuit_5000", {"0", "0", "wsuit_5000", "wshoe_0001"}, {"suit", "shoe"}},
        {{"wyifu_0001", "wkuzi_0001", "0", "wshoe_0001"}, "wsuit_5001", {"0", "0", "wsuit_5001", "0"}, {"suit"}},
        {{"0", "0", "wsuit_5001", "0"}, "wsuit_5000", {"0", "0", "wsuit_5000", "wshoe_0000"}, {"suit", "shoe"}},
        {{"0", "0", "wsuit_5001", "0"}, "wsuit_5002", {"0", "0", "wsuit_5002", "0"}, {"suit"}},
        {{"0", "0", "wsuit_5001", "0"}, "wsuit_5001", {"0", "0", "wsuit_0000", "wshoe_0000"}, {"suit", "shoe"}},
        {{"0", "0", "wsuit_5000", "wshoe_0001"}, "wsuit_5000", {"0", "0", "wsuit_0000", "wshoe_0001"}, {"suit", "shoe"}},
        {{"0", "0", "wsuit_5001", "0"}, "wshoe_0001", {"0", "0", "wsuit_0000", "wshoe_0001"}, {"suit", "shoe"}},
        {{"0", "0", "wsuit_0000", "wshoe_0001"}, "wshoe_0001", {"0", "0", "wsuit_0000", "wshoe_0000"}, {"suit", "shoe"}},
        // A catalogue that lists the worn bare part: it stays worn and keeps moving.
        {{"wyifu_0001", "wkuzi_0000", "0", "wshoe_0001"}, "wkuzi_0000", {"wyifu_0001", "wkuzi_0000", "0", "wshoe_0001"}, {"yifu", "kuzi", "shoe"}},
    };
    for (const Case& c : cases) {
        // All rows share the same checks, so a failure needs the row's codes in its message.
        SCOPED_TRACE(std::string(c.chosen) + " over " + c.before[0] + "," + c.before[1] + "," + c.before[2] + "," +
                     c.before[3]);
        // Each row waits for a save count of exactly one, which relies on wear() starting the
        // count again.
        wear(dressed(c.before));
        choose("model," + std::string(c.chosen));
        ASSERT_TRUE(settle([this] { return saves() == 1 && !overlayShown(); }));
        EXPECT_EQ(outfit(), c.after);
        for (const char* key : {"yifu", "kuzi", "suit", "shoe"}) {
            // The keys are compared as std::string, because comparing two const char* would
            // compare addresses and not letters.
            const bool expected = std::find_if(c.worn.begin(), c.worn.end(), [&](const char* k) {
                                      return std::string(k) == key;
                                  }) != c.worn.end();
            // Checked for worn and unworn keys alike, so a suit left in the scene under a new top
            // fails too.
            EXPECT_EQ(inScene(key), expected) << key;
            // An unworn key may hold no part, so the part is read only when one is expected.
            if (expected) {
                auto part = App::bodys[key];
                // A part that has just entered must carry the whole motion, not only the frames
                // that were left when it was swapped in.
                EXPECT_EQ(part->timelineLength(), tovira::test::AvatarPackage::kMotionFrames) << key;
                EXPECT_TRUE(part->isPlaying()) << key;
            }
        }
        // Every model in the cache that is not worn has lost its keyframes.
        for (const auto& [name, model] : App::Array_char)
            if (!model->parent() && name.find("mocy") == std::string::npos) {
                // No parent means the model is cached but not in the scene. Names with "mocy"
                // belong to motion models, which are the source of the keyframes and are therefore
                // left out.
                EXPECT_EQ(model->timelineLength(), 0) << name;
            }
    }
}

TEST_F(LowerBodyTest, ACachedTopShowsTheOverlayForATenthOfASecondAndACachedSuitNone)
{
    wear(dressed({"wyifu_0001", "wkuzi_0000", "0", "wshoe_0001"}));
    // Putting on the suit takes the top off but leaves it in the cache, which is what makes the
    // next choice a cached one.
    choose("model,wsuit_5000");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    choose("model,wyifu_0001");
    EXPECT_TRUE(overlayShown());
    // The swap, the save and the end of the overlay all fall inside this one delay.
    package_.advance(ClothesHandle::kSwapDelayMs);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(saves(), 2);
    // The suit is cached since the first choice; it waits for a delay of its own, with no overlay
    // during it.
    choose("model,wsuit_5000");
    EXPECT_FALSE(overlayShown());
    package_.advance(SuitHandle::kCachedDelayMs);
    EXPECT_EQ(App::me_info->suit, "wsuit_5000");
    EXPECT_EQ(saves(), 3);
}

TEST_F(LowerBodyTest, AVariantOfTheWornTopChangesOnlyItsPictureAndIsWornAndSaved)
{
    wear(dressed({"wyifu_wyifuT01_0001", "wkuzi_0001", "0", "wshoe_0001"}));
    // Kept to show below that the same node stays worn and only its texture is exchanged.
    auto top = App::bodys["yifu"];
    EXPECT_EQ(picture("yifu", "wyifuT01"), "wyifu_wyifuT01_0001.png");
    choose("model,wyifu_wyifuT01_0002");
    EXPECT_TRUE(overlayShown());
    ASSERT_TRUE(settle([this] { return !overlayShown(); }));
    EXPECT_EQ(App::bodys["yifu"], top);
    EXPECT_EQ(picture("yifu", "wyifuT01"), "wyifu_wyifuT01_0002.png");
    // The newest request is the picture, so no model was fetched after it.
    EXPECT_EQ(gets().back(), "assets/w/texture/wyifu_wyifuT01_0002.png");
    EXPECT_EQ(App::me_info->yifu, "wyifu_wyifuT01_0002");
    EXPECT_EQ(saves(), 1);
    EXPECT_TRUE(top->isPlaying());
}

TEST_F(LowerBodyTest, APictureChangeInsideTheRestOfAPassEndsThatPassOnceAndThenTheMotionLoops)
{
    wear(dressed({"wyifu_wyifuT01_0001", "wkuzi_0001", "0", "wshoe_0001"}));
    choose("model,wyifu_0001");  // a model change: every part plays "temp" once
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    // Choosing the worn top takes it off, so the next choice is a change of model again and starts
    // a new "temp" pass.
    choose("model,wyifu_0001");  // back to the bare top
    ASSERT_TRUE(settle([this] { return saves() == 2; }));
    choose("model,wyifu_wyifuT01_0001");
    ASSERT_TRUE(settle([this] { return saves() == 3; }));
    // The trousers are the same in all steps, so their label shows the motion shared by the figure
    // and not the effect of being swapped.
    auto kuzi = App::bodys["kuzi"];
    ASSERT_EQ(kuzi->currentLabel()->name, "temp");
    // Five ticks move into the pass, so the picture change below arrives before its end.
    for (int i = 0; i < 5; ++i)
        App::scene->tick();
    choose("model,wyifu_wyifuT01_0002");
    ASSERT_TRUE(settle([this] { return saves() == 4; }));
    // A picture change must leave the running pass alone: still "temp", still played once.
    EXPECT_EQ(kuzi->currentLabel()->name, "temp");
    EXPECT_EQ(kuzi->playMode(), rt::PlayMode::Once);
    // A full motion's worth of ticks reaches the end of the pass from whichever frame it stands
    // at.
    for (int i = 0; i < tovira::test::AvatarPackage::kMotionFrames; ++i)
        App::scene->tick();
    package_.advance(CommonHandle::kRestartDelayMs);
    EXPECT_EQ(kuzi->currentLabel()->name, "wmocy_a000");
    EXPECT_EQ(kuzi->playMode(), rt::PlayMode::Loop);
    EXPECT_TRUE(kuzi->isPlaying());
}

// The values cover a code with no underscore, codes with three, and a suit whose number contains a
// letter.
TEST_F(LowerBodyTest, CodesWithoutAnUnderscoreOrWithThreeAndSuitsWithoutANumberAreIgnored)
{
    wear(dressed({"wyifu_0001", "wkuzi_0001", "0", "wshoe_0001"}));
    const Outfit before = outfit();
    for (const char* value : {"model,wyifuxx", "model,wyifu_a_b_c", "model,wshoe_a_b_c", "model,wsuit_50x1"}) {
        choose(value);
        // A second on the clock gives a swap that was wrongly scheduled time to show itself.
        package_.advance(1000);
        EXPECT_FALSE(overlayShown()) << value;
        EXPECT_EQ(outfit(), before) << value;
        EXPECT_TRUE(App::bodys["yifu"]->isPlaying()) << value;
    }
    EXPECT_EQ(saves(), 0);
}

TEST_F(LowerBodyTest, EverySuitChangeWhileTheGuideRunsShowsItsFourthPage)
{
    wear(dressed({"0", "0", "wsuit_5000", "wshoe_0001"}));
    (*DataBaseOperator::recordDatas)[0]["isGuide"] = true;
    // Choosing the worn suit leads back to wsuit_0000, and this way of changing the suit has to
    // bring up the guide page as well.
    choose("model,wsuit_5000");
    ASSERT_TRUE(settle([this] { return saves() == 1; }));
    EXPECT_EQ(App::me_info->suit, "wsuit_0000");
    auto guide = UIGuidePage::built();
    // The page object can exist without being displayed, so its stage is checked too.
    ASSERT_TRUE(guide && guide->stage());
    EXPECT_EQ(guide->page(), 4);
}
