/*
 * Runs whole avatar loads against a temporary package and a local asset server, then checks what
 * was requested, which percents were raised and what stands in the scene. A LoadRun starts a load
 * as soon as it is built, so a test first puts its files in place and sets App::sex. The test then
 * pumps the loop until the motion's companion is in the scene, and moves the manual clock over the
 * entry delay before it looks at the parts. Results are read from App's shared state, mainly
 * bodys, Array_char and scene.
 */
#include "AvatarPackage.h"

#include "app/App.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/utils/AvatarUtils.h"
#include "app/vo/RoleVO.h"
#include "runtime/core/Log.h"
#include "runtime/display/BitmapData.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tovira;
using tovira::test::AvatarPackage;
using tovira::test::companionsInScene;
using tovira::test::inScene;

namespace {

// One load with its percents recorded.
struct LoadRun {
    std::shared_ptr<AvatarLoad> load = std::make_shared<AvatarLoad>();
    std::vector<int> percents;
    int completes = 0;
    rt::ScopedConnection progress;
    rt::ScopedConnection complete;

    explicit LoadRun(const RoleVO& dress)
    {
        // Both handlers are attached before start(), because a fully cached dress is assembled
        // inside that call and events raised there would otherwise be missed.
        progress = load->on<LoadEvent>(LoadEvent::LOAD_PROGRESS, [this](LoadEvent& e) { percents.push_back(e.percent()); });
        complete = load->on<LoadEvent>(LoadEvent::LOAD_COMPLETE, [this](LoadEvent& e) {
            EXPECT_EQ(e.percent(), 100);
            ++completes;
        });
        // App owns a copy of the dress and start() gets that copy, so the object outlives the
        // temporary that most tests pass in.
        App::me_info = std::make_shared<RoleVO>(dress);
        load->start(*App::me_info);
    }
};

// The assembly has run once the companion stands in the scene.
bool assembled(const std::string& motion)
{
    auto it = App::Array_char.find(motion + "_v");
    return it != App::Array_char.end() && it->second->parent() == App::scene.get();
}

// Gives 0 when the material, its first layer or the layer's texture is missing. The test pictures
// have different widths, so the number tells which picture a part wears, and 0 tells that it wears
// none.
int textureWidth(rt::Node& part, const std::string& material)
{
    auto m = part.findMaterial(material);
    const rt::TextureLayer* layer = m ? m->firstTextureLayer() : nullptr;
    return layer && layer->texture() ? layer->texture()->width() : 0;
}

class AvatarLoadTest : public ::testing::Test {
protected:
    // Pumps, and steps over each retry's wait, until the idle motion's assembly ran.
    bool assembledThroughRetries()
    {
        // Virtual time stands still while pumping, so a retry's timer would never fall due by
        // itself and the pump would run into its guard. Each round therefore stops at a pending
        // timer and moves the clock 1000 ms on. If a round ends because the assembly ran, the same
        // step also passes the 500 ms entry delay, so callers can't check the state before the
        // parts enter.
        for (int retry = 0; retry < 4 && !assembled("wmocy_a000"); ++retry) {
            if (!package_.pumpUntil([&] {
                    return assembled("wmocy_a000") || package_.loop().nextTimerDue().has_value();
                }))
                return false;
            package_.advance(1000);
        }
        return package_.pumpUntil([] { return assembled("wmocy_a000"); });
    }

    AvatarPackage package_;
};

}  // namespace

TEST_F(AvatarLoadTest, TheFemaleDefaultFetchesItsSevenFilesInOrderAndEntersHalfASecondAfterTheAssembly)
{
    // With nothing in the package, each model has to come over HTTP, which makes the server's
    // request list a full record of the queue and its order.
    package_.putDefaultDress("w", false);
    App::sex = "w";
    LoadRun run(AvatarUtils::defaultDress("w"));
    ASSERT_TRUE(package_.pumpUntil([] { return assembled("wmocy_a000"); }));

    const std::string m = "/assets/w/model/";
    EXPECT_EQ(package_.server().requests(),
              (std::vector<std::string>{m + "wface_0001.m3d", m + "whair_0001.m3d", m + "wfacePlane.m3d",
                                        m + "wsuit_0000.m3d", m + "wshoe_0000.m3d", "/assets/w/motion/wmocy_a000.m3d",
                                        "/assets/w/motion/wmocy_a000_v.m3d"}));
    ASSERT_FALSE(run.percents.empty());
    EXPECT_TRUE(std::is_sorted(run.percents.begin(), run.percents.end()));
    // There is no stored face and no variant picture here, so only the model stage reports: it
    // starts at 10 or above and stops at 80 or below. The 100 arrives only with the complete
    // event.
    EXPECT_GE(run.percents.front(), 10);
    EXPECT_LE(run.percents.back(), 80);

    // The parts wait 500 ms, then enter together.
    EXPECT_FALSE(inScene("hair"));
    // Stopping one millisecond short and then adding the last one pins the delay exactly: nothing
    // has entered at kEnterDelayMs - 1, everything has at kEnterDelayMs.
    package_.advance(AvatarLoad::kEnterDelayMs - 1);
    EXPECT_EQ(run.completes, 0);
    EXPECT_FALSE(inScene("face"));
    package_.advance(1);
    EXPECT_EQ(run.completes, 1);
    for (const char* key : {"facePlane", "face", "hair", "suit", "shoe"})
        EXPECT_TRUE(inScene(key)) << key;
    // The default dress wears a suit, so the top and trousers slots stay empty.
    EXPECT_FALSE(App::bodys["yifu"]);
    EXPECT_FALSE(App::bodys["kuzi"]);
    EXPECT_FALSE(App::bodys["facePlane"]->visible());
    EXPECT_FALSE(App::bodys["face"]->find("glasses")->visible());
    EXPECT_TRUE(App::bodys["hair"]->isPlaying());

    // The background plane hangs hidden on the camera, which the scene now holds.
    const auto& camera = App::scene->camera();
    EXPECT_EQ(camera->parent(), App::scene.get());
    rt::Node* plane = camera->find("BackgroundPlane");
    ASSERT_NE(plane, nullptr);
    EXPECT_FALSE(plane->visible());
    // The far plane lies just beyond the background plane at z 10000, which keeps the plane inside
    // the camera's range.
    EXPECT_FLOAT_EQ(camera->farPlane(), 10100.0f);
    // The cast is unchecked and relies on the node being a mesh. The size is taken from the spread
    // of the vertices, so their order doesn't matter.
    const auto& positions = static_cast<rt::Mesh*>(plane)->geometry()->positions;
    auto [minX, maxX] = std::minmax_element(positions.begin(), positions.end(),
                                            [](auto a, auto b) { return a.x < b.x; });
    auto [minY, maxY] = std::minmax_element(positions.begin(), positions.end(),
                                            [](auto a, auto b) { return a.y < b.y; });
    const double width = maxX->x - minX->x;
    EXPECT_NEAR(width, 5773.50, 0.05);
    // The height follows the fixture's 480 x 540 viewport: 5773.50 * 540 / 480 is about 6495.19.
    EXPECT_NEAR(maxY->y - minY->y, width * 540.0 / 480.0, 0.05);
    EXPECT_FLOAT_EQ(plane->position().z, 10000.0f);

    // The camera stands where "cam_1" does; the clock is the hair's first mesh.
    rt::Node* cam1 = App::Array_char.at("wmocy_a000_v")->find("cam_1");
    const glm::mat4 expected = cam1->worldMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(camera->worldMatrix()[c][r], expected[c][r], 1e-5);
    EXPECT_EQ(App::mesh.get(), App::bodys["hair"]->firstChildMesh());
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"wmocy_a000_v"});
    EXPECT_EQ(App::motionNow->id, "wmocy_a000");
}

TEST_F(AvatarLoadTest, ADressWhoseModelsAreAllCachedFetchesNothingAndStillWaitsHalfASecond)
{
    package_.putDefaultDress("m", true);
    App::sex = "m";
    {
        LoadRun first(AvatarUtils::defaultDress("m"));
        ASSERT_TRUE(package_.pumpUntil([] { return assembled("mmocy_a000"); }));
        package_.advance(AvatarLoad::kEnterDelayMs);
        ASSERT_EQ(first.completes, 1);
    }
    // Holding the pointer lets the test check below that the second run reuses the same face
    // object instead of building a new one.
    const auto face = App::bodys["face"];
    LoadRun again(AvatarUtils::defaultDress("m"));
    // Nothing to fetch: the assembly runs at once, and the parts enter 500 ms later.
    EXPECT_TRUE(assembled("mmocy_a000"));
    EXPECT_TRUE(again.percents.empty());
    // The first run had put the face into the scene, so its absence here shows that a new start
    // takes the old parts out until the delay has passed.
    EXPECT_FALSE(inScene("face"));
    package_.advance(AvatarLoad::kEnterDelayMs - 1);
    EXPECT_EQ(again.completes, 0);
    package_.advance(1);
    EXPECT_EQ(again.completes, 1);
    EXPECT_EQ(App::bodys["face"], face);
    EXPECT_TRUE(inScene("face"));
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"mmocy_a000_v"});
    EXPECT_TRUE(package_.server().requests().empty());
}

// Each case lists the slot codes, the model files they should queue in request order, and the
// parts that should end up filled or empty. A code of "0" means an empty slot.
TEST_F(AvatarLoadTest, EachKindOfDressQueuesItsModelsAndFillsItsParts)
{
    struct Case {
        const char* name;
        const char* yifu;
        const char* kuzi;
        const char* suit;
        const char* shoe;
        std::vector<std::string> queuedParts;  // model files besides face, hair, face plane and motion
        std::vector<std::string> filled;
        std::vector<std::string> empty;
    };
    const Case cases[] = {
        {"suit", "0", "0", "wsuit_0000", "wshoe_0000", {"wsuit_0000", "wshoe_0000"}, {"suit", "shoe"}, {"yifu", "kuzi"}},
        {"variant top", "wyifu_wyifuT01_0001", "wkuzi_0001", "0", "wshoe_0001",
         {"wyifuT01", "wkuzi_0001", "wshoe_0001"}, {"yifu", "kuzi", "shoe"}, {"suit"}},
        {"suit with its own shoes", "0", "0", "wsuit_5001", "0", {"wsuit_5001"}, {"suit"}, {"shoe", "yifu", "kuzi"}},
        {"no top", "0", "wkuzi_0001", "0", "wshoe_0000", {"wkuzi_0001", "wshoe_0000"}, {"kuzi", "shoe"}, {"yifu", "suit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Models cached by the previous case would not be requested again, so both maps are
        // emptied to make each case fetch its full list.
        App::Array_char.clear();
        App::bodys.clear();
        App::sex = "w";
        RoleVO dress = AvatarUtils::defaultDress("w");
        dress.yifu = c.yifu;
        dress.kuzi = c.kuzi;
        dress.suit = c.suit;
        dress.shoe = c.shoe;
        for (const std::string name : {"wface_0001", "whair_0001", "wfacePlane"})
            package_.putModel("w", "model", name, false);
        for (const auto& name : c.queuedParts)
            package_.putModel("w", "model", name, false);
        package_.putModel("w", "motion", "wmocy_a000", false);
        package_.putModel("w", "motion", "wmocy_a000_v", false);
        // The picture is offered in each case, but only the variant top should ask for it; the
        // exact comparison below would show a stray request.
        package_.putPicture("assets/w/texture/wyifu_wyifuT01_0001.png", 5, 3, false);
        // The server's list keeps growing over the cases, so its length is noted here and only the
        // later entries are compared.
        const auto before = package_.server().requests().size();

        LoadRun run(dress);
        ASSERT_TRUE(package_.pumpUntil([&] { return run.completes > 0 || assembled("wmocy_a000"); }));
        package_.advance(AvatarLoad::kEnterDelayMs);
        ASSERT_EQ(run.completes, 1);

        const auto all = package_.server().requests();
        const std::vector<std::string> asked(all.begin() + static_cast<long>(before), all.end());
        // The queue begins with face, hair and face plane, goes on with the dress's own models,
        // then the motion and its companion. Variant pictures follow after all the models.
        std::vector<std::string> expected = {"/assets/w/model/wface_0001.m3d", "/assets/w/model/whair_0001.m3d",
                                             "/assets/w/model/wfacePlane.m3d"};
        for (const auto& name : c.queuedParts)
            expected.push_back("/assets/w/model/" + name + ".m3d");
        expected.push_back("/assets/w/motion/wmocy_a000.m3d");
        expected.push_back("/assets/w/motion/wmocy_a000_v.m3d");
        // For the variant top the model file is wyifuT01, while the picture is named by the whole
        // code, wyifu_wyifuT01_0001.
        if (std::string(c.yifu).find("T01") != std::string::npos)
            expected.push_back("/assets/w/texture/wyifu_wyifuT01_0001.png");
        EXPECT_EQ(asked, expected);
        for (const auto& key : c.filled)
            EXPECT_TRUE(inScene(key)) << key;
        for (const auto& key : c.empty)
            EXPECT_FALSE(App::bodys[key]) << key;
    }
}

TEST_F(AvatarLoadTest, AVariantTopTakesThePictureNamedByItsWholeCodeOnItsModelsNodeAndMaterial)
{
    package_.putDefaultDress("w", true);
    package_.putModel("w", "model", "wyifuT01", true);
    package_.putModel("w", "model", "wkuzi_0001", true);
    package_.putPicture("assets/w/texture/wyifu_wyifuT01_0001.png", 5, 3, true);
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    dress.suit = "0";
    dress.yifu = "wyifu_wyifuT01_0001";
    dress.kuzi = "wkuzi_0001";
    LoadRun run(dress);
    ASSERT_TRUE(package_.pumpUntil([] { return assembled("wmocy_a000"); }));
    auto top = App::bodys["yifu"];
    ASSERT_TRUE(top);
    EXPECT_EQ(top, App::Array_char.at("wyifuT01"));
    // The fixture's model has only a plain colour, so a width of 5 can come only from the
    // variant's 5 x 3 picture.
    EXPECT_EQ(textureWidth(*top, "wyifuT01"), 5);
    auto material = top->findMaterial("wyifuT01");
    EXPECT_GE(material->alphaCutThreshold(), 0.5f);
    // One picture makes up the whole last stage, so finishing it brings the percent to 100 even
    // though nothing was fetched from the server.
    EXPECT_EQ(run.percents.back(), 100);
    EXPECT_TRUE(package_.server().requests().empty()) << "everything came from the package";
}

TEST_F(AvatarLoadTest, AStoredFaceEightModelsAndTwoVariantsRunThePercentThroughItsThreeStages)
{
    // The default suit and shoes are put on the server too, but this dress doesn't name them, so
    // they must not show up in the request count.
    package_.putDefaultDress("w", false);
    for (const std::string name : {"wyifuT01", "wkuziT01", "wshoe_0001"})
        package_.putModel("w", "model", name, false);
    package_.putPicture("assets/w/texture/wyifu_wyifuT01_0001.png", 5, 3, false);
    package_.putPicture("assets/w/texture/wkuzi_wkuziT01_0001.png", 6, 3, false);
    package_.putPicture("faces/7/face.png", 32, 32, false);
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    dress.suit = "0";
    dress.yifu = "wyifu_wyifuT01_0001";
    dress.kuzi = "wkuzi_wkuziT01_0001";
    dress.shoe = "wshoe_0001";
    dress.realFace = "faces/7/face.png";
    LoadRun run(dress);
    ASSERT_TRUE(package_.pumpUntil([] { return assembled("wmocy_a000"); }));
    EXPECT_EQ(package_.server().requests().front(), "/faces/7/face.png");
    // One stored face, then eight models (face, hair, face plane, top, trousers, shoes, motion,
    // companion), then two variant pictures: 11 requests.
    EXPECT_EQ(package_.server().requests().size(), 1u + 8u + 2u);

    // Four entries are the least that the checks on the last three and on the step before the
    // model stage need.
    ASSERT_GE(run.percents.size(), 4u);
    EXPECT_TRUE(std::is_sorted(run.percents.begin(), run.percents.end()));
    // The face takes 0 to 10, the models go up to 80 and the pictures share the last 20. With two
    // pictures the steps are 80 + 10 = 90 and 80 + 20 = 100.
    const auto modelStage = std::find_if(run.percents.begin(), run.percents.end(), [](int p) { return p > 10; });
    ASSERT_NE(modelStage, run.percents.begin()) << "the face picture reports 0 to 10 first";
    EXPECT_EQ(*std::prev(modelStage), 10);
    EXPECT_EQ(std::vector<int>(run.percents.end() - 2, run.percents.end()), (std::vector<int>{90, 100}));
    EXPECT_LE(*(run.percents.end() - 3), 80);
    // The stored face is the face picture now.
    ASSERT_TRUE(App::currentfaceBmp);
    // The built-in face is 16 px wide and the stored one 32, so the width tells which of them was
    // taken.
    EXPECT_EQ(App::currentfaceBmp->width(), 32);
    EXPECT_EQ(textureWidth(*App::bodys["face"], "face"), 32);
    EXPECT_EQ(textureWidth(*App::bodys["kuzi"], "wkuziT01"), 6);
}

TEST_F(AvatarLoadTest, AStoredFaceTheServerDoesNotGiveIsTracedAndTheBuiltInFaceIsTaken)
{
    package_.putDefaultDress("w", true);
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    // The full address is given so that the text expected in the log can be built from the same
    // string.
    dress.realFace = package_.server().base() + "faces/missing.png";
    rt::LogCapture log;
    LoadRun run(dress);
    ASSERT_TRUE(package_.pumpUntil([] { return assembled("wmocy_a000"); }));
    package_.advance(AvatarLoad::kEnterDelayMs);
    EXPECT_EQ(run.completes, 1);
    // A stored face is asked for once only, unlike models and variant pictures, which are asked
    // for four times before they are given up.
    EXPECT_EQ(package_.server().requests(), std::vector<std::string>{"/faces/missing.png"});
    EXPECT_TRUE(log.contains("ioError,cannot fetch " + *dress.realFace)) << log.text();
    ASSERT_TRUE(App::currentfaceBmp);
    EXPECT_EQ(App::currentfaceBmp->width(), 16) << "the built-in face";
}

// A face sent without its length gives no percent until its size is known
// (none at all here), never a division by zero.
TEST_F(AvatarLoadTest, AStoredFaceOfUnknownSizeRaisesNoPercent)
{
    package_.putDefaultDress("w", true);
    rt::Image big;
    big.width = big.height = 64;
    big.rgba.assign(64 * 64 * 4, 90);
    package_.server().putChunked("faces/8/face.png", rt::encodePng(big).value());
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    dress.realFace = "faces/8/face.png";
    LoadRun run(dress);
    ASSERT_TRUE(package_.pumpUntil([] { return assembled("wmocy_a000"); }));
    // The width shows that the face did arrive, so the missing percents are not the result of a
    // failed download.
    EXPECT_EQ(App::currentfaceBmp->width(), 64);
    // The models come from the package and may raise no percent at all; the loop then has nothing
    // to check, which is also a valid outcome.
    for (int p : run.percents) {
        EXPECT_GE(p, 10) << "the face stage has no percent";
        EXPECT_LE(p, 80);
    }
}

TEST_F(AvatarLoadTest, AVariantPictureComesFromTheAssetServerWhenThePackageLacksItAndIsLeftOutWhenNobodyHasIt)
{
    package_.putDefaultDress("w", true);
    package_.putModel("w", "model", "wyifuT01", true);
    package_.putModel("w", "model", "wkuzi_0001", true);
    package_.putModel("w", "model", "wshoeT01", true);
    // This picture is on the server only, and the shoe's picture is put nowhere, so one run covers
    // both the fallback and the failure.
    package_.putPicture("assets/w/texture/wyifu_wyifuT01_0002.png", 7, 3, false);
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    dress.suit = "0";
    dress.yifu = "wyifu_wyifuT01_0002";
    dress.kuzi = "wkuzi_0001";
    dress.shoe = "wshoe_wshoeT01_0009";
    rt::LogCapture log;
    LoadRun run(dress);
    // The shoe picture is nowhere: the server is asked again after each failure, then it is given up.
    ASSERT_TRUE(assembledThroughRetries()) << log.text();
    package_.advance(AvatarLoad::kEnterDelayMs);
    EXPECT_EQ(run.completes, 1);
    const auto asked = package_.server().requests();
    EXPECT_EQ(asked.front(), "/assets/w/texture/wyifu_wyifuT01_0002.png");
    // Four requests are the first try and three retries.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/assets/w/texture/wshoe_wshoeT01_0009.png"), 4);
    EXPECT_EQ(textureWidth(*App::bodys["yifu"], "wyifuT01"), 7);
    EXPECT_EQ(textureWidth(*App::bodys["shoe"], "wshoeT01"), 0) << "the shoe keeps its model's own look";
    EXPECT_TRUE(log.contains("assembling without the picture of wshoe_wshoeT01_0009")) << log.text();
    // A picture that was given up still counts as done, so the percent reaches 100 and the load
    // can finish.
    EXPECT_EQ(run.percents.back(), 100);
}

// A code with one underscore is itself the model name. With two, the middle piece is the model:
// wyifu_wyifuT01_0001 gives wyifuT01. Both "0" and a missing code give no model and are not
// variants.
TEST(AvatarLoadCodes, ModelOfReadsPlainItemsVariantsAndEmptySlots)
{
    struct Case {
        std::optional<std::string> code;
        std::optional<std::string> model;
        bool variant;
    };
    const Case cases[] = {
        {"wyifu_0001", "wyifu_0001", false},
        {"wyifu_wyifuT01_0001", "wyifuT01", true},
        {"0", std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AvatarLoad::modelOf(c.code), c.model) << c.code.value_or("(none)");
        EXPECT_EQ(AvatarLoad::isVariant(c.code), c.variant) << c.code.value_or("(none)");
    }
}

// A saved dress may name a model that neither the package nor the server has
// (any more): the start must not stay under the overlay for good.
TEST_F(AvatarLoadTest, AModelNobodyHasIsLeftOutAndTheFilesAfterItStillComeSoThePartsEnter)
{
    package_.putDefaultDress("w", true);
    App::sex = "w";
    RoleVO dress = AvatarUtils::defaultDress("w");
    // The package holds whair_0001, but it must not stand in for the missing hair: the slot is
    // expected to stay empty.
    dress.hair = "whair_0009";
    rt::LogCapture log;
    LoadRun run(dress);
    ASSERT_TRUE(assembledThroughRetries()) << log.text();
    package_.advance(AvatarLoad::kEnterDelayMs);
    EXPECT_EQ(run.completes, 1);
    const auto asked = package_.server().requests();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/assets/w/model/whair_0009.m3d"), 4) << "asked, then given up";
    EXPECT_FALSE(App::bodys["hair"]);
    for (const char* key : {"face", "suit", "shoe"})
        EXPECT_TRUE(inScene(key)) << key;
    // The hair's mesh is normally the clock, so this checks that the face still plays when there
    // is no hair.
    EXPECT_TRUE(App::bodys["face"]->isPlaying());
    EXPECT_TRUE(log.contains("going on without a model file")) << log.text();
}
