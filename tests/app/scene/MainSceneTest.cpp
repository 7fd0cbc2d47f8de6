/*
 * Runs the main scene from its construction through the first avatar load, the guide, sex changes
 * and a camera drag, checking the overlay, the worn parts and the server requests on the way. A
 * load has two stages here: entered() pumps the loop until the new companion stands in the scene,
 * then advancing virtual time by AvatarLoad::kEnterDelayMs lets the parts enter and releases the
 * overlay. Tests look at the state between the two stages to see what is held back. All of it
 * passes through the statics of App, MainView and DataBaseOperator, which SetUp() fills before a
 * MainScene is made and TearDown() clears.
 */
#include "AvatarPackage.h"

#include "app/App.h"
#include "app/AppProbes.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/main/MainScene.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/status/ChangeSexHandle.h"
#include "app/loaders/QueueLoader.h"
#include "app/utils/AvatarUtils.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/UIStartPage.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/comp/UISexChange.h"
#include "runtime/core/Log.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/io/FileIO.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

using namespace tovira;
using tovira::test::AvatarPackage;
using tovira::test::companionsInScene;
using tovira::test::inScene;

namespace {

// The first sign-in's state with both sexes' default dresses on the asset
// server, the package's interface art, and the main screen made and hidden
// as the root view leaves it before it makes the main scene.
class MainSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        App::symbols = rt::SymbolLibrary::fromPackage(tovira::build::kPackageDir, &error);
        // A failed assertion here ends SetUp(), and GoogleTest then does not run the test body, so
        // no test goes on without symbols.
        ASSERT_TRUE(App::symbols) << error;
        App::stage = stage_.get();
        stage_->setScreenSize(640, 960);
        package_.putDefaultDress("w", false);
        package_.putDefaultDress("m", false);
        package_.putMotionConfig("<motions/>");
        // With isGuide false no guide page follows the first load; the guide test sets it to true
        // before it makes its scene.
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{{{"Id", 1}, {"uid", 7}, {"isGuide", false}}};
        App::sex = "w";
        App::me_info = std::make_shared<RoleVO>(AvatarUtils::defaultDress("w"));
        App::bodyRotationEnabled = true;
        MainView::doStartPage();
        MainView::addMainUI();
        MainView::mainUIShow(false);
    }
    void TearDown() override
    {
        // The scene is destroyed first, while the views, the record and the symbols it was made
        // with still exist.
        scene_.reset();
        MainView::reset();
        UIGuidePage::reset();
        DataBaseOperator::recordDatas.reset();
        App::symbols.reset();
    }

    // Pumps until the load under way has assembled the avatar (its companion
    // stands in the scene); the parts enter on virtual time.
    bool entered()
    {
        return package_.pumpUntil([] {
            // After a sex change the old companion can still be in the scene. Comparing the
            // current motion with the dress keeps it from counting: with me_info at "mmocy_a000"
            // and motionNow still at "wmocy_a000" the load is not yet finished.
            if (!App::motionNow || !App::me_info || App::motionNow->id != App::me_info->motion)
                return false;
            auto it = App::Array_char.find(App::motionNow->id + "_v");
            // The companion's presence in App::Array_char is not enough, because that map keeps
            // models of earlier dresses; it must also hang directly under the scene.
            return it != App::Array_char.end() && it->second->parent() == App::scene.get();
        });
    }
    void enter()
    {
        // A failed assertion leaves only this helper. The calling test carries on, so its own
        // checks may fail as well.
        ASSERT_TRUE(entered());
        package_.advance(AvatarLoad::kEnterDelayMs);
    }
    // A tap on the main screen's sex toggle, then the display frames of its
    // swap (virtual time stands still, so a load's parts do not enter).
    void tapSexToggle()
    {
        // The bounds are taken in stage coordinates, the space the pointer handlers are given, and
        // the centre is pressed and released without movement.
        const rt::Rect b = MainView::uiMain()->sexToggle().getBounds(stage_.get());
        stage_->handlePointerDown(b.x + b.width / 2, b.y + b.height / 2);
        stage_->handlePointerUp(b.x + b.width / 2, b.y + b.height / 2);
        for (int frame = 0; frame < 60; ++frame)
            stage_->dispatchEnterFrame();
    }
    void changeSex()
    {
        // Sends the event straight to the main screen, without the toggle and its swap frames, so
        // the change has already begun when this returns.
        rt::Event e("sexChange");
        MainView::uiMain()->dispatchEvent(e);
    }

    AvatarPackage package_;
    // The stage uses the package's loop. Members are built in the order of declaration and
    // destroyed in reverse, so package_ has to stay above it.
    std::shared_ptr<rt::Stage> stage_ = std::make_shared<rt::Stage>(package_.loop());
    std::unique_ptr<MainScene> scene_;
};

}  // namespace

TEST_F(MainSceneTest, TheFirstLoadRunsUnderAHeldOverlayThenTheMainScreenTakesOver)
{
    scene_ = std::make_unique<MainScene>();
    EXPECT_TRUE(MainView::progressBar()) << "shown while the configuration is read";
    EXPECT_FALSE(App::motionSynchroEnabled);
    // From here to the advance below the avatar is assembled but its parts still wait, which is
    // the span in which the overlay must hold and no sex change is offered.
    ASSERT_TRUE(entered());
    // A list answer during the load cannot take the overlay away.
    MainView::removeProgressBar();
    EXPECT_TRUE(MainView::progressBar());
    EXPECT_FALSE(scene_->changeSexHandle());
    package_.advance(AvatarLoad::kEnterDelayMs);

    EXPECT_FALSE(MainView::progressBar());
    EXPECT_FALSE(MainView::startPage());
    EXPECT_TRUE(MainView::uiMain()->visible());
    EXPECT_TRUE(App::motionSynchroEnabled);
    EXPECT_TRUE(scene_->changeSexHandle());
    EXPECT_TRUE(inScene("hair"));
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"wmocy_a000_v"});
    EXPECT_TRUE(App::motionEffectInfos);
    EXPECT_FALSE(UIGuidePage::built()) << "no guide once it is done";
    // Outside a load the overlay is one flag again.
    MainView::addProgressBar();
    MainView::removeProgressBar();
    EXPECT_FALSE(MainView::progressBar());
}

TEST_F(MainSceneTest, WhileTheGuideIsPendingItsSecondPageFollowsTheFirstLoad)
{
    // The flag is changed before the scene is made, so that it is in place when the load
    // completes.
    DataBaseOperator::recordDatas->front()["isGuide"] = true;
    scene_ = std::make_unique<MainScene>();
    ASSERT_TRUE(entered());
    EXPECT_FALSE(UIGuidePage::built());
    package_.advance(AvatarLoad::kEnterDelayMs);
    auto guide = UIGuidePage::built();
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->page(), 2);
    EXPECT_EQ(guide->parent(), stage_.get());
    // The guide has to come after the main screen in the stage's child order.
    EXPECT_GT(stage_->indexOf(guide.get()), stage_->indexOf(MainView::uiMain().get()));
}

TEST_F(MainSceneTest, AnUnreadableMotionConfigurationKeepsTheOverlayAndStartsNoLoad)
{
    // Replaces the valid configuration written by SetUp(). It must happen before the scene is
    // made, because its construction starts the read.
    ASSERT_TRUE(rt::FileIO::writeNow(package_.dir() / "Public" / "material" / "motion.mx",
                                     std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'z'}));
    rt::LogCapture log;
    scene_ = std::make_unique<MainScene>();
    ASSERT_TRUE(package_.pumpUntil([&] { return log.contains("MotionEffectConfig"); })) << log.text();
    // Ten seconds of virtual time give a load that was merely delayed the chance to start and be
    // noticed.
    package_.advance(10'000);
    EXPECT_TRUE(MainView::progressBar());
    EXPECT_FALSE(App::loader);
    EXPECT_FALSE(App::motionNow);
    EXPECT_TRUE(MainView::startPage());
    EXPECT_TRUE(package_.server().requests().empty());
}

TEST_F(MainSceneTest, ASexChangeLoadsTheOtherSexsDefaultDressCarryingOnlyTheStoredFace)
{
    // The stored dress differs from the default one, so its face picture, clothes and motion have
    // to be provided before the first load asks for them.
    package_.putPicture("faces/7/face.png", 32, 32, false);
    package_.putModel("w", "model", "wyifuT01", false);
    package_.putModel("w", "model", "wkuzi_0001", false);
    package_.putModel("w", "motion", "wmocy_a001", false);
    package_.putModel("w", "motion", "wmocy_a001_v", false);
    package_.putPicture("assets/w/texture/wyifu_wyifuT01_0001.png", 5, 3, false);
    auto& worn = *App::me_info;
    // "0" marks an empty slot: the suit is taken off and a separate yifu and kuzi are worn
    // instead. The same value is expected for those two slots after the change, when the suit is
    // back.
    worn.suit = "0";
    worn.yifu = "wyifu_wyifuT01_0001";
    worn.kuzi = "wkuzi_0001";
    worn.motion = "wmocy_a001";
    worn.realFace = "faces/7/face.png";
    scene_ = std::make_unique<MainScene>();
    enter();
    // What the glasses and background handlers would have done since.
    App::me_info->glasses = "wglasses_0002";
    App::me_info->bg = "bg_0002";
    App::scene->camera()->find("BackgroundPlane")->setVisible(true);
    App::bodys["face"]->find("glasses")->setVisible(true);

    // The number of requests so far is the index of the first request the sex change will make.
    const auto before = package_.server().requests().size();
    changeSex();
    EXPECT_FALSE(App::motionSynchroEnabled);
    EXPECT_EQ(App::sex, "m");
    EXPECT_TRUE(MainView::progressBar());
    ASSERT_TRUE(entered());
    // Another part of the program may ask for the overlay to go while the load runs; the request
    // must have no effect until the parts have entered.
    MainView::removeProgressBar();
    EXPECT_TRUE(MainView::progressBar()) << "held until the parts enter";
    package_.advance(AvatarLoad::kEnterDelayMs);
    EXPECT_FALSE(MainView::progressBar());
    EXPECT_TRUE(App::motionSynchroEnabled);

    const RoleVO& dress = *App::me_info;
    EXPECT_EQ(dress.sex, "m");
    EXPECT_EQ(dress.face, "mface_0001");
    EXPECT_EQ(dress.hair, "mhair_0001");
    // Apart from realFace each slot has to come from the male default dress. The worn
    // "wyifu_wyifuT01_0001" and "wkuzi_0001" must not be carried over, nor the glasses and
    // background set above.
    EXPECT_EQ(dress.suit, "msuit_0000");
    EXPECT_EQ(dress.yifu, "0");
    EXPECT_EQ(dress.kuzi, "0");
    EXPECT_EQ(dress.shoe, "mshoe_0000");
    EXPECT_EQ(dress.glasses, "glasses_0000");
    EXPECT_EQ(dress.motion, "mmocy_a000");
    EXPECT_EQ(dress.realFace, "faces/7/face.png");
    EXPECT_FALSE(dress.bg);
    EXPECT_FALSE(dress.body);

    // The worn parts are the very nodes kept in App::Array_char, not copies, so comparing pointers
    // is enough.
    EXPECT_EQ(App::bodys["suit"], App::Array_char.at("msuit_0000"));
    EXPECT_EQ(App::bodys["shoe"], App::Array_char.at("mshoe_0000"));
    EXPECT_FALSE(App::bodys["yifu"]);
    // The glasses and the background plane were made visible by hand above; a change that only
    // replaced the dress data would leave them showing.
    EXPECT_FALSE(App::bodys["face"]->find("glasses")->visible());
    EXPECT_FALSE(App::scene->camera()->find("BackgroundPlane")->visible());
    EXPECT_EQ(App::motionNow->id, "mmocy_a000");
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"mmocy_a000_v"});
    // The old companion stays in the map for later use but must have left the scene, or two
    // companions would be there at once.
    EXPECT_FALSE(App::Array_char.at("wmocy_a001_v")->parent());
    // The stored face was fetched again for the new head.
    const auto asked = package_.server().requests();
    // at() throws when the change made no request at all, so that case fails here too.
    EXPECT_EQ(asked.at(before), "/faces/7/face.png");
    EXPECT_EQ(App::currentfaceBmp->width(), 32);
}

TEST_F(MainSceneTest, ChangingBackReadsNothingAndEntersHalfASecondAfterTheAssemblyShowingTheHeadIn2DFaceMode)
{
    // Goes from female to male and back, so that both sets of models have been loaded before the
    // change under test.
    scene_ = std::make_unique<MainScene>();
    enter();
    changeSex();
    enter();
    ASSERT_EQ(App::sex, "m");
    // 2D face mode hides the head; the change shows it again.
    App::faceMode = 2;
    App::bodys["face"]->setVisible(false);
    const auto asked = package_.server().requests().size();
    // Keeps the node of the first female load, to show below that the same object is worn again
    // and not a newly read one.
    const auto femaleFace = App::Array_char.at("wface_0001");

    changeSex();
    EXPECT_EQ(App::sex, "w");
    // Everything is cached: assembled at once, the parts 500 ms later.
    EXPECT_EQ(App::loader->totalFiles(), 0);
    // The new head is already entered in App::bodys while it is still outside the scene, so the
    // two must not be taken to change together.
    EXPECT_EQ(App::bodys["face"], femaleFace);
    EXPECT_FALSE(inScene("face"));
    // Stops one millisecond short of the delay, at 499 of 500, then takes the last one, which pins
    // the entry to the exact moment.
    package_.advance(AvatarLoad::kEnterDelayMs - 1);
    EXPECT_FALSE(inScene("face"));
    EXPECT_TRUE(MainView::progressBar());
    package_.advance(1);
    EXPECT_TRUE(inScene("face"));
    EXPECT_TRUE(femaleFace->visible());
    EXPECT_FALSE(App::bodys["facePlane"]->visible());
    EXPECT_FALSE(MainView::progressBar());
    // An unchanged count shows that nothing was fetched from the server for the change back.
    EXPECT_EQ(package_.server().requests().size(), asked);
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"wmocy_a000_v"});
}

TEST_F(MainSceneTest, ATapOnTheSexToggleChangesOnceAndASecondTapDuringTheLoadDoesNothing)
{
    scene_ = std::make_unique<MainScene>();
    enter();
    // The 60 frames finish the toggle's swap, yet virtual time stands still, so the load is still
    // waiting when the second tap comes.
    tapSexToggle();
    ASSERT_EQ(App::sex, "m");
    EXPECT_TRUE(MainView::progressBar());
    // The face list's answer arrives while the male avatar loads; the user taps again.
    MainView::removeProgressBar();
    tapSexToggle();
    EXPECT_EQ(App::sex, "m");
    EXPECT_EQ(App::me_info->sex, "m");
    enter();
    EXPECT_EQ(App::sex, "m");
    EXPECT_EQ(companionsInScene(), std::vector<std::string>{"mmocy_a000_v"});
    EXPECT_TRUE(inScene("hair"));
    // The hair in use must be the male one: a second change slipping through would have left
    // female parts or a second companion behind.
    EXPECT_EQ(App::bodys["hair"], App::Array_char.at("mhair_0001"));
    EXPECT_FALSE(MainView::progressBar());
    EXPECT_TRUE(App::motionSynchroEnabled);
}

TEST_F(MainSceneTest, TheAppProbeShowsTheAvatarInItsSceneAndARightwardDragRaisesTheCameraYaw)
{
    scene_ = std::make_unique<MainScene>();
    enter();
    nlohmann::json app = appProbe();
    EXPECT_EQ(app["motionNow"], "wmocy_a000");
    EXPECT_EQ(app["bodys"]["hair"], "whair_0001");
    // A slot without a part is reported as null under "bodys" and as false under "inScene".
    EXPECT_EQ(app["bodys"]["yifu"], nullptr);
    EXPECT_EQ(app["inScene"]["hair"], true);
    EXPECT_EQ(app["inScene"]["yifu"], false);
    EXPECT_EQ(app["companions"], nlohmann::json::array({"wmocy_a000_v"}));
    EXPECT_EQ(app["motionSynchroEnabled"], true);
    EXPECT_EQ(app["bodyRotationEnabled"], true);
    EXPECT_EQ(app["clockFrame"], 0);
    EXPECT_EQ(app["viewport"], nlohmann::json::array({0, 0, 480, 540}));
    EXPECT_EQ(app["clearColor"], "#FAD8E9");

    // The scene samples the stage's pointer on each update: a press, then 50 units to the right.
    const double yaw = app["cameraYaw"].get<double>();
    stage_->handlePointerDown(320, 300);
    // The tick between press and move lets the scene take 320 as the starting point; the next one
    // then sees a movement of 50.
    App::scene->tick();
    stage_->handlePointerMove(370, 300);
    App::scene->tick();
    app = appProbe();
    // A fifth of the 50 units is turned on the tick that sees them, which makes 10 degrees.
    EXPECT_NEAR(app["cameraYaw"].get<double>() - yaw, 10.0, 1e-3);
    EXPECT_EQ(app["clockFrame"], 1);
}
