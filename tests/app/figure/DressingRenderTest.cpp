#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/Textures.h"
#include "app/main/figure/FigureHandle.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/LoadEvent.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/MainView.h"
#include "tests/runtime/io/LoopPump.h"
#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Stage.h"
#include "runtime/gpu/GlContext.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tovira;
namespace fs = std::filesystem;

namespace {

// The real package's female default avatar, standing still, drawn in a
// 480 x 540 viewport, with the dispatcher the shop makes.
class DressingRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path package = tovira::build::kPackageDir;
        if (!fs::exists(package / "Public"))
            GTEST_SKIP() << "no generated package in " << package;
        std::string why;
        context_ = rt::GlContext::createHeadless(&why);
        if (!context_)
            GTEST_SKIP() << "no headless GL context: " << why;
        context_->makeCurrent();
        App::reset();
        Settings settings = Settings::defaults();
        settings.packageDir = package;
        App::configure(settings);
        App::loop = &loop_;
        App::stage = stage_.get();
        App::files = std::make_shared<rt::FileIO>(loop_);
        App::paths = std::make_shared<rt::Paths>(package, package, package);
        App::SCENE_WIDTH = 480;
        App::SCENE_HEIGHT = 720;
        GameView::game_height = 960;
        App::scene = std::make_shared<rt::Scene>();
        App::scene->registerReader(std::make_shared<rt::GlbReader>());
        App::scene->setViewport(Scene3DUtil::mainViewport());
        App::mc_tex = Textures::fromPackage();
        App::symbols = rt::SymbolLibrary::fromPackage(package, &why);
        ASSERT_TRUE(App::symbols) << why;
        App::faceMode = 1;
        App::sex = "w";
        App::me_info = std::make_shared<RoleVO>();
        auto& d = *App::me_info;
        d.sex = "w";
        d.face = "wface_0001";
        d.hair = "whair_0001";
        d.suit = "wsuit_0000";
        d.yifu = d.kuzi = "0";
        d.shoe = "wshoe_0000";
        d.glasses = "wglasses_0000";
        d.motion = "wmocy_a000";
        d.realFace = "";
        d.defaultfaceTexture = "wface_jm1";
        auto avatar = std::make_shared<AvatarLoad>();
        bool complete = false;
        rt::ScopedConnection c = avatar->on(LoadEvent::LOAD_COMPLETE, [&](rt::Event&) { complete = true; });
        avatar->start(d);
        ASSERT_TRUE(rt::test::pumpUntil(loop_, [&] { return App::loader && App::loader->totalFiles() == 0; },
                                        std::chrono::seconds(60)));
        clock_.advance(AvatarLoad::kEnterDelayMs);
        loop_.runDueTimers();
        ASSERT_TRUE(complete);
        AvatarUtils::stopMotion();
        figure_.init();
    }
    void TearDown() override
    {
        MainView::reset();
        App::loader.reset();
        App::files.reset();
        App::paths.reset();
        App::stage = nullptr;
        App::symbols.reset();
        App::loop = nullptr;
        App::reset();
    }

    // The choice, its picture read from the package, and the frame after it.
    rt::Image chooseAndDraw(const std::string& value)
    {
        figure_.replaceModel(value);
        EXPECT_TRUE(rt::test::pumpUntil(loop_, [] { return !MainView::progressBar(); }, std::chrono::seconds(30)));
        return draw();
    }
    rt::Image draw()
    {
        App::scene->tick();
        App::scene->drawIfNeeded();
        return App::scene->readFrame();
    }
    static int differing(const rt::Image& a, const rt::Image& b, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = a.pixel(x, y);
                const std::uint8_t* q = b.pixel(x, y);
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24)
                    ++n;
            }
        return n;
    }

    std::unique_ptr<rt::GlContext> context_;
    rt::ManualClock clock_;
    rt::Loop loop_{clock_};
    std::shared_ptr<rt::Stage> stage_ = std::make_shared<rt::Stage>(loop_);
    FigureHandle figure_;
};

}  // namespace

TEST_F(DressingRender, GlassesAppearOnTheFigureAndGoAgainWhenTheyAreChosenTwice)
{
    const rt::Image bare = draw();
    const rt::Image glasses = chooseAndDraw("glasses,wglasses_0001");
    const int w = bare.width, h = bare.height;
    EXPECT_GT(differing(bare, glasses, w / 4, 0, 3 * w / 4, h / 2), 50);
    EXPECT_EQ(differing(bare, glasses, 0, 0, w / 8, h), 0) << "nothing beside the figure changes";
    const rt::Image off = chooseAndDraw("glasses,wglasses_0001");
    EXPECT_EQ(differing(bare, off, 0, 0, w, h), 0);
}

TEST_F(DressingRender, ABackgroundFillsTheViewBesideTheFigureWithSkyAndGoesAgain)
{
    const rt::Image bare = draw();
    const rt::Image sky = chooseAndDraw("background,bg_0001");
    // The picture stands upright: its sky is in the upper part of the view.
    const int y = sky.height * 2 / 5;  // below the clouds, above the horizon
    for (const int x : {20, sky.width - 20}) {
        const std::uint8_t* p = sky.pixel(x, y);
        EXPECT_GT(p[2], p[0] + 8) << x << "," << y;
        EXPECT_GT(differing(bare, sky, x, y, x + 1, y + 1), 0) << x << "," << y;
    }
    const rt::Image off = chooseAndDraw("background,bg_0001");
    EXPECT_EQ(differing(bare, off, 0, 0, off.width, off.height), 0);
}
