/*
 * Runs share requests through the main screen on a headless host and checks what reaches the
 * messenger. SetUp fills the static App and MainView state and builds the main screen over the 3D
 * scene; TearDown clears that state so that the next test starts afresh. A test dispatches Share
 * events on the shop, advances the host so that the frame is drawn, and then reads the recorded
 * image sends and the picture file in the temporary storage folder.
 */
#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/ambrook/events/ParamEvent.h"
#include "app/share/ShareWeChat.h"
#include "app/views/MainView.h"
#include "app/views/UIMain.h"
#include "app/views/shop/UIShop.h"

#include "tests/app/device/DeviceFacadeFixture.h"
#include "tests/runtime/io/TempDir.h"

#include "runtime/host/HeadlessHost.h"
#include "runtime/io/Paths.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <vector>

namespace tovira::testing {
namespace {

// The main screen on a 480 x 800 headless screen (scale 0.75, 53.33 units
// above and below the design area) over a drawn, empty 3D scene of 480 x 600
// pixels, sharing through the facade into a messenger that records the sends.
class ShareSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        host = rt::HeadlessHost::create(480, 800, &error);
        if (!host)
            GTEST_SKIP() << "no GL context: " << error;
        App::reset();
        App::symbols = rt::SymbolLibrary::fromPackage(tovira::build::kPackageDir, &error);
        ASSERT_TRUE(App::symbols) << error;
        GameView::game_width = 640;
        GameView::game_height = 960;
        App::stage = &host->stage();
        App::OFFSETX = host->stage().offsetX();
        App::OFFSETY = host->stage().offsetY();
        App::paths = std::make_shared<const rt::Paths>(home / "documents", home / "storage", home / "package");
        App::settings.siteRoot = "http://127.0.0.1:1/";
        App::sex = "m";

        scene = std::make_shared<rt::Scene>();
        scene->setViewport({0, 0, 480, 600});
        host->setLayer3D(scene);
        App::scene = scene;
        messenger = std::make_shared<FakeMessenger>();
        App::messenger = messenger;
        App::shareWechat = std::make_shared<ShareWeChat>();
        MainView::addMainUI();
        MainView::uiMain()->changeUI();  // the male theme: the scene clears to 0xABECED
        // Drops whatever was recorded while the screen was being built, so that images() returns
        // only what the test itself caused.
        messenger->calls.clear();
    }
    void TearDown() override
    {
        MainView::reset();
        // TearDown also runs when SetUp has skipped the test, and then there is no host to take
        // the scene from.
        if (host)
            host->setLayer3D(nullptr);
        App::shareWechat.reset();
        App::messenger.reset();
        App::paths.reset();
        App::symbols.reset();
        App::reset();
    }

    // The event only leaves a request behind; the sending waits for a drawing, so a test has to
    // advance the host before it looks at images().
    void share(int target)
    {
        ParamEvent e("Share", {{"type", target}});
        MainView::uiMain()->shop().dispatchEvent(e);
    }
    std::vector<FakeMessenger::Call> images() const
    {
        std::vector<FakeMessenger::Call> out;
        for (const auto& c : messenger->calls)
            if (c.op == "image")
                out.push_back(c);
        return out;
    }

    rt::test::TempDir home;
    std::unique_ptr<rt::HeadlessHost> host;
    std::shared_ptr<rt::Scene> scene;
    std::shared_ptr<FakeMessenger> messenger;
};

// The later target replaces the waiting one: 0 followed by 1 gives a single send with scene 1.
TEST_F(ShareSnapshot, TwoRequestsBeforeTheDrawingSendOnePictureToTheSecondTarget)
{
    share(0);
    share(1);
    host->advance(200);
    const auto sent = images();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].scene, 1);
    EXPECT_EQ(sent[0].args.at(1), "Lumaro");
    EXPECT_FALSE(MainView::uiMain()->pendingShare());

    // The picture is the 480 x 600 frame at the design width: 640 x 800, the page colour on white.
    const std::string file = rt::test::readText(home / "storage" / "temp.png");
    ASSERT_FALSE(file.empty());
    auto picture = rt::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 800);
    // A point near the top right corner, where the empty scene shows its clear colour: 0xABECED is
    // 171, 236, 237, with a slack of 3 per channel.
    const std::uint8_t* p = picture->pixel(600, 60);
    EXPECT_NEAR(p[0], 171, 3);
    EXPECT_NEAR(p[1], 236, 3);
    EXPECT_NEAR(p[2], 237, 3);
}

// The request has to be cleared as well as left unsent, or it would still be pending at a later
// drawing.
TEST_F(ShareSnapshot, ATargetOtherThanChatOrTimelineSendsNothingAndGivesTheRequestUp)
{
    share(2);
    host->advance(200);
    EXPECT_TRUE(images().empty());
    EXPECT_FALSE(MainView::uiMain()->pendingShare());
}

}  // namespace
}  // namespace tovira::testing
