/*
 * Checks how a GameView put on a stage fits the 640 by 960 design area to the screen, and how a
 * container is cleared by index range. Adding the view writes the scale, margins and screen size
 * into App's static fields, so the fit tests read App after addChild and the fixture resets it.
 * StageDriver supplies a stage of a chosen pixel size without a GL context, while the container
 * test works on a plain sprite.
 */
#include "app/ambrook/display/DisplayContainerController.h"
#include "app/ambrook/display/GameView.h"

#include "app/App.h"
#include "tests/app/shell/StageDriver.h"

#include "runtime/display/Shape.h"

#include <gtest/gtest.h>

namespace {

using tovira::App;
using tovira::GameView;

class GameViewTest : public ::testing::Test {
protected:
    void TearDown() override { App::reset(); }
};

TEST_F(GameViewTest, FitsTheDesignAreaToTheScreenWhenPutOnTheStage)
{
    struct Case {
        const char* what;
        int sw, sh;
        double scale, offsetX, offsetY;
    };
    // The scale is the smaller of width / 640 and height / 960, and margins are in design units,
    // not pixels. For 720 x 1600 that is min(1.125, 1.667) = 1.125, leaving (1422.2 - 960) / 2 =
    // 231.1 units above and below.
    const Case cases[] = {
        {"the design's own aspect ratio takes the second branch", 480, 720, 0.75, 0, 0},
        {"a relatively taller screen has a vertical margin", 720, 1600, 1.125, 0, (1600 / 1.125 - 960) / 2},
        {"a relatively wider screen has a horizontal margin", 1600, 720, 0.75, (1600 / 0.75 - 640) / 2, 0},
    };
    for (const auto& c : cases) {
        tovira::testing::StageDriver driver(c.sw, c.sh);
        // A new view fits again even though App still holds the previous case's values.
        auto view = std::make_shared<GameView>();
        driver.stage->addChild(view);

        EXPECT_EQ(GameView::game_width, 640) << c.what;
        EXPECT_EQ(GameView::game_height, 960) << c.what;
        EXPECT_DOUBLE_EQ(App::SCENE_SCALE, c.scale) << c.what;
        EXPECT_DOUBLE_EQ(App::OFFSETX, c.offsetX) << c.what;
        EXPECT_DOUBLE_EQ(App::OFFSETY, c.offsetY) << c.what;
        EXPECT_EQ(App::SCENE_WIDTH, c.sw) << c.what;
        EXPECT_EQ(App::SCENE_HEIGHT, c.sh) << c.what;
        // The runtime shows the stage with the same fit.
        EXPECT_DOUBLE_EQ(driver.stage->scale(), c.scale) << c.what;
        EXPECT_DOUBLE_EQ(driver.stage->offsetX(), c.offsetX) << c.what;
        EXPECT_DOUBLE_EQ(driver.stage->offsetY(), c.offsetY) << c.what;
    }
}

TEST_F(GameViewTest, KeepsTheFirstFitWhenTheScreenLaterChanges)
{
    tovira::testing::StageDriver driver(720, 1600);
    auto view = std::make_shared<GameView>();
    driver.stage->addChild(view);
    driver.stage->setScreenSize(1600, 720);
    driver.stage->removeChild(view.get());
    // Putting the same view back on the now wide screen must not refit it: that would give a scale
    // of 0.75 and a width of 1600.
    driver.stage->addChild(view);
    EXPECT_DOUBLE_EQ(App::SCENE_SCALE, 1.125);
    EXPECT_EQ(App::SCENE_WIDTH, 720);
}

TEST(DisplayContainerControllerTest, RemovesChildrenFromTheHighestIndexDown)
{
    struct Case {
        const char* what;
        int children, from, to;
        std::vector<std::string> left;
    };
    // Both ends of the range count. With two children, 5 to 1 passes over 5, 4, 3 and 2 and
    // removes c1.
    const Case cases[] = {
        {"an empty container with from -1 and to 0", 0, -1, 0, {}},
        {"all of them", 4, 3, 0, {}},
        {"a middle range", 4, 2, 1, {"c0", "c3"}},
        {"from below to removes nothing", 4, 1, 2, {"c0", "c1", "c2", "c3"}},
        {"indices beyond the children are skipped", 2, 5, 1, {"c0"}},
    };
    for (const auto& c : cases) {
        rt::Sprite container;
        for (int i = 0; i < c.children; ++i) {
            auto child = std::make_shared<rt::Shape>();
            child->setName("c" + std::to_string(i));
            container.addChild(child);
        }
        tovira::DisplayContainerController::clearDisplayContainer(container, c.from, c.to);
        std::vector<std::string> left;
        for (int i = 0; i < container.numChildren(); ++i)
            left.push_back(container.childAt(i)->name());
        EXPECT_EQ(left, c.left) << c.what;
    }
}

}  // namespace
