/*
 * Draws the avatar before and after a choice and compares the frames pixel by pixel, so that
 * glasses and backgrounds are judged by what appears on screen. SetUp() loads the default dress
 * and stops its motion, since a moving figure would make two frames differ by itself.
 * chooseAndDraw() applies a choice, waits for the overlay to go and returns the next frame;
 * differing() counts the changed pixels in a rectangle. Each test ends by choosing the same item
 * again and expects the first frame back.
 */
#include "tests/app/scene/LoadedAvatarScene.h"

#include "app/App.h"
#include "app/main/figure/FigureHandle.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "app/views/MainView.h"
#include "tests/runtime/io/LoopPump.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/symbols/SymbolLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tovira;
namespace fs = std::filesystem;

namespace {

// The real package's female default avatar, standing still, drawn in a
// 480 x 540 viewport, with the dispatcher the shop makes.
class DressingRender : public tovira::test::LoadedAvatarScene<> {
protected:
    void SetUp() override
    {
        LoadedAvatarScene::SetUp();
        // A skip in the base SetUp() returns from that function alone, so it has to be checked
        // here before the scene is used.
        if (IsSkipped())
            return;
        App::stage = stage_.get();
        std::string why;
        App::symbols = rt::SymbolLibrary::fromPackage(package_, &why);
        ASSERT_TRUE(App::symbols) << why;
        App::faceMode = 1;
        load(AvatarUtils::defaultDress("w"));
        AvatarUtils::stopMotion();
        figure_.init();
    }
    void TearDown() override
    {
        MainView::reset();
        App::stage = nullptr;
        App::symbols.reset();
        LoadedAvatarScene::TearDown();
    }

    // The choice, its picture read from the package, and the frame after it.
    rt::Image chooseAndDraw(const std::string& value)
    {
        figure_.replaceModel(value);
        // EXPECT is needed because ASSERT cannot be used in a function that returns a value; after
        // a timeout the frame is still drawn.
        EXPECT_TRUE(rt::test::pumpUntil(loop_, [] { return !MainView::progressBar(); }, std::chrono::seconds(30)));
        return draw();
    }
    rt::Image draw() { return drawFrame(); }
    // The rectangle includes x0, y0 and excludes x1, y1, and must fit inside both images.
    static int differing(const rt::Image& a, const rt::Image& b, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = a.pixel(x, y);
                const std::uint8_t* q = b.pixel(x, y);
                // Sums the red, green and blue differences and ignores alpha. Three channels off
                // by 8 give 24 and do not count; one more step in any of them does.
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24)
                    ++n;
            }
        return n;
    }

    std::shared_ptr<rt::Stage> stage_ = std::make_shared<rt::Stage>(loop_);
    FigureHandle figure_;
};

}  // namespace

TEST_F(DressingRender, GlassesAppearOnTheFigureAndGoAgainWhenTheyAreChosenTwice)
{
    const rt::Image bare = draw();
    const rt::Image glasses = chooseAndDraw("glasses,wglasses_0001");
    const int w = bare.width, h = bare.height;
    // In a 480 x 540 frame this is columns 120 to 359 of the upper half, where the head is
    // expected; the check below takes columns 0 to 59 over the full height.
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
    // One column near each side edge, 20 and 460 at a width of 480, so the figure in the middle
    // does not cover the samples. Blue must exceed red by more than 8.
    for (const int x : {20, sky.width - 20}) {
        const std::uint8_t* p = sky.pixel(x, y);
        EXPECT_GT(p[2], p[0] + 8) << x << "," << y;
        // A rectangle of one pixel, so the count is 0 or 1.
        EXPECT_GT(differing(bare, sky, x, y, x + 1, y + 1), 0) << x << "," << y;
    }
    const rt::Image off = chooseAndDraw("background,bg_0001");
    EXPECT_EQ(differing(bare, off, 0, 0, off.width, off.height), 0);
}
