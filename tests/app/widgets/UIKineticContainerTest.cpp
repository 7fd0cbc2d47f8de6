/*
 * Drives a horizontally dragged row of cells with simulated presses, moves and frames, and checks
 * where the row stands, how fast it runs on and which taps count. TestStrip supplies the cells and
 * counts taps and builds; the fixture puts strips on the stage and reads the row's x. Each move of
 * a drag shifts the row by the pointer step times a gain that decays from 1.8 to a floor of 1, and
 * the release starts a glide that advances with the frames. The moving flag is static, so it is
 * cleared before each test.
 */
#include "app/views/comp/UIKineticContainer.h"

#include "tests/app/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using tovira::UIKineticContainer;

// A strip of `count` cells side by side, each `cellWidth` wide and drawn from
// y 10 to 100, so only the row's backing lies under y < 10; it counts the taps
// its cells take.
class TestStrip : public UIKineticContainer {
public:
    // One flag serves every plain TestStrip: the base takes it by reference, and the constructor's
    // default argument binds to this member.
    static inline bool isMoving = false;

    TestStrip(int count, double cellWidth, Clip clip = Clip::No, bool& kindIsMoving = isMoving)
        : UIKineticContainer(kindIsMoving, clip), count_(count), cellWidth_(cellWidth) {}

    int taps = 0;
    int builds = 0;
    bool locked = false;

protected:
    // Cell i starts at i * cellWidth in the row, which rests at x 5, so with cells 100 wide, cell
    // 3 covers stage x 305 to 405.
    void createItems(rt::Sprite& row) override
    {
        ++builds;
        for (int i = 0; i < count_; ++i) {
            auto cell = std::make_shared<rt::Sprite>();
            cell->graphics().beginFill(0x808080);
            cell->graphics().drawRect(0, 10, cellWidth_, 90);
            auto mark = std::make_shared<rt::Sprite>();
            mark->graphics().beginFill(0xFF0000);
            mark->graphics().drawRect(10, 10, 20, 20);
            cell->addChild(mark);
            cell->setX(i * cellWidth_);
            row.addChild(cell);
            connections_.emplace_back(onCellTap(*cell, [this] { ++taps; }));
        }
    }
    bool pressesIgnored() const override { return locked; }

private:
    int count_;
    double cellWidth_;
    std::vector<rt::ScopedConnection> connections_;
};

// Another kind, with a flag of its own.
class OtherStrip : public TestStrip {
public:
    static inline bool isMoving = false;
    // Inside this class isMoving names the member above, which hides TestStrip's, so the base is
    // handed a separate flag.
    OtherStrip(int count, double cellWidth) : TestStrip(count, cellWidth, Clip::No, isMoving) {}
};

class UIKineticContainerTest : public tovira::testing::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        TestStrip::isMoving = false;
    }

    std::shared_ptr<TestStrip> add(int count, double cellWidth, double y = 0)
    {
        auto strip = std::make_shared<TestStrip>(count, cellWidth);
        strip->setY(y);
        driver.stage->addChild(strip);
        return strip;
    }
    double rowX(const TestStrip& s) const { return s.itemContainer()->x(); }
    // Moves the held pointer by dx, in steps of step, at height y.
    void drag(double& x, double y, double dx, double step)
    {
        // The count is rounded to whole steps: dx -60 with step 20 gives three moves of -20. The
        // direction comes from dx, so step must be positive. x is updated for the caller, who
        // releases there.
        const int n = static_cast<int>(std::round(std::abs(dx / step)));
        for (int i = 0; i < n; ++i) {
            x += dx > 0 ? step : -step;
            driver.move(x, y);
        }
    }
    // Gives up after 1000 frames, so a glide that does not end fails instead of hanging. The
    // ASSERT leaves only this helper; the calling test goes on.
    void glideToRest(const TestStrip& s)
    {
        for (int i = 0; i < 1000 && s.gliding(); ++i)
            driver.frame();
        ASSERT_FALSE(s.gliding());
    }
};

TEST_F(UIKineticContainerTest, TheRowIsBuiltOnceWhenTheStripFirstJoinsAStage)
{
    auto strip = std::make_shared<TestStrip>(3, 100, UIKineticContainer::Clip::Yes);
    strip->setY(500);
    EXPECT_EQ(strip->itemContainer(), nullptr);
    driver.stage->addChild(strip);
    ASSERT_NE(strip->itemContainer(), nullptr);
    EXPECT_EQ(strip->itemContainer()->name(), "itemContainer");
    EXPECT_EQ(rowX(*strip), 5);
    ASSERT_TRUE(strip->scrollRect());
    EXPECT_EQ(*strip->scrollRect(), (rt::Rect{0, 0, 640, 960}));
    driver.stage->removeChild(strip.get());
    driver.stage->addChild(strip);
    EXPECT_EQ(strip->builds, 1);

    auto unclipped = add(3, 100);
    EXPECT_FALSE(unclipped->scrollRect());
}

TEST_F(UIKineticContainerTest, APressBetweenTheCellsStillDragsTheRow)
{
    auto strip = add(20, 100);
    // y 5 lies above the cells, which begin at y 10, so this press lands on the row's backing. The
    // move of -20 then shifts the row by 20 x 1.8 = 36.
    driver.press(103, 5);
    driver.move(83, 5);
    EXPECT_NEAR(rowX(*strip), 5 - 36, 1e-9);
}

TEST_F(UIKineticContainerTest, EachMoveOfARunUsesTheDecayingGainAndTheReleaseSpeedFollowsIt)
{
    auto strip = add(20, 100);
    // Gains 1.8 x 0.94^(n-1), floored at 1; the release speed after move n is d (0.94 g + 1) / 2.
    const double gains[] = {1.8, 1.692, 1.59048, 1.49505, 1.40534, 1.32102, 1.24176, 1.16725, 1.09722, 1.03138, 1, 1};
    double x = 600;
    driver.press(x, 50);
    for (size_t n = 0; n < std::size(gains); ++n) {
        x -= 3;
        driver.move(x, 50);
        EXPECT_NEAR(strip->releaseSpeed(), -3 * (0.94 * gains[n] + 1) / 2, 1e-4) << "move " << n + 1;
        // offset() is the gain kept for the next move. After move 10 it would be 1.03138 x 0.94 =
        // 0.9695, so the floor makes it 1.
        EXPECT_NEAR(strip->offset(), std::max(1.0, gains[n] * 0.94), 1e-4) << "move " << n + 1;
    }
}

TEST_F(UIKineticContainerTest, AMoveMovesTheRowByItsSpeedAndTheReleaseGlidesOnUntilTheSpeedFallsBelowOne)
{
    auto strip = add(20, 100);
    driver.press(600, 50);
    driver.move(590, 50);
    // Clamped to 5 first, then moved by d x 1.8.
    EXPECT_NEAR(rowX(*strip), 5 - 18, 1e-9);
    EXPECT_NEAR(strip->speed(), -18 * 0.94, 1e-9);
    driver.release(590, 50);
    EXPECT_TRUE(strip->gliding());
    const double first = strip->speed();
    // The release speed differs from the move's speed: (0.94 x 1.8 + 1) / 2 = 1.346, so the step
    // of -10 gives -13.46 where speed() was -16.92.
    EXPECT_NEAR(first, -10 * 1.346, 1e-9);

    // v, 0.94 v, 0.94^2 v, ... until the magnitude drops below 1.
    double expectedX = rowX(*strip);
    double v = first;
    int steps = 0;
    // Each step adds the current speed before it decays, in the same order as the glide. The row
    // ends near x -222, far from its left limit of 640 - 2000 - 5 = -1365, so no clamping enters
    // the sum.
    while (std::abs(v) >= 1) {
        expectedX += v;
        v *= 0.94;
        ++steps;
    }
    glideToRest(*strip);
    EXPECT_NEAR(rowX(*strip), expectedX, 1e-9);
    EXPECT_GT(steps, 30);
    const double rest = rowX(*strip);
    driver.frames(5);
    EXPECT_EQ(rowX(*strip), rest);
}

TEST_F(UIKineticContainerTest, AReversalOrAMoveWithoutAHorizontalPartResetsTheGain)
{
    auto strip = add(20, 100);
    double x = 600;
    driver.press(x, 50);
    drag(x, 50, -20, 10);
    driver.move(x += 10, 50);  // reversal
    // Without the reset this third move would use the gain 1.59048 and give about 14.95 instead of
    // 16.92.
    EXPECT_NEAR(strip->speed(), 10 * 1.8 * 0.94, 1e-9);
    EXPECT_NEAR(strip->offset(), 1.8 * 0.94, 1e-9);

    driver.move(x, 60);  // no horizontal part
    EXPECT_EQ(strip->speed(), 0);
    EXPECT_NEAR(strip->offset(), 1.8 * 0.94, 1e-9);
    EXPECT_EQ(strip->releaseSpeed(), 0);
    const double before = rowX(*strip);
    driver.release(x, 60);
    driver.frame();
    EXPECT_FALSE(strip->gliding());
    EXPECT_EQ(rowX(*strip), before);
}

TEST_F(UIKineticContainerTest, ARowDraggedPastAnEdgeShowsBeyondItUntilTheNextStepPullsItBack)
{
    auto strip = add(20, 100);
    driver.press(300, 50);
    driver.move(310, 50);
    EXPECT_NEAR(rowX(*strip), 5 + 18, 1e-9);
    driver.move(320, 50);
    // The row stood at 23, past the edge at 5. The move first puts it back to 5 and then adds
    // 16.92, so overshoots do not add up.
    EXPECT_NEAR(rowX(*strip), 5 + 10 * 1.692, 1e-9);
    driver.release(320, 50);
    glideToRest(*strip);
    EXPECT_GE(rowX(*strip), 5);
    // A glide step clamps the row and then adds the speed v. The last step has v >= 1 but 0.94 v <
    // 1, so v < 1 / 0.94 and the row rests less than about 1.064 past the edge.
    EXPECT_LT(rowX(*strip), 5 + 1 / 0.94);
}

TEST_F(UIKineticContainerTest, ARowNarrowerThanTheDesignWidthNeverMovesAndOneExactlyAsWideDoes)
{
    auto narrow = add(6, 100);
    double x = 350;
    driver.press(x, 50);
    drag(x, 50, -60, 20);
    driver.release(x, 50);
    driver.frames(30);
    EXPECT_EQ(rowX(*narrow), 5);
    driver.stage->removeChild(narrow.get());

    auto exact = add(8, 80);
    ASSERT_EQ(exact->itemContainer()->width(), 640);
    x = 350;
    driver.press(x, 50);
    drag(x, 50, -60, 20);
    EXPECT_LT(rowX(*exact), 5);
    driver.release(x, 50);
    glideToRest(*exact);
    // The limits for a 640-wide row are 640 - 640 - 5 = -5 and 5, each widened by what the last
    // glide step may add.
    EXPECT_GE(rowX(*exact), -5 - 1 / 0.94);
    EXPECT_LE(rowX(*exact), 5 + 1 / 0.94);
}

struct TapCase {
    const char* what;
    std::vector<double> moves;  // pointer steps in x between press and release
    bool counts;
};

// A press that ends 10 units away still counts and one that ends 11 away does not. The slow drag
// is refused though each of its moves is under that limit, while the back-and-forth case, 16 units
// of path that end where they began, counts.
TEST_F(UIKineticContainerTest, TheTapThatEndsADragIsRefused)
{
    const TapCase cases[] = {
        {"press and release without moves", {}, true},
        {"one move of 10", {-10}, true},
        {"one move of 11 to the left", {-11}, false},
        {"one move of 11 to the right", {11}, false},
        {"a slow drag of 6-unit moves, 42 in all", {-6, -6, -6, -6, -6, -6, -6}, false},
        {"small moves back and forth", {-4, 4, -4, 4}, true},
    };
    for (const TapCase& c : cases) {
        auto strip = add(20, 100);
        double x = 355;  // the middle of cell 3
        driver.press(x, 50);
        for (double step : c.moves)
            driver.move(x += step, 50);
        driver.release(x, 50);
        EXPECT_EQ(strip->taps, c.counts ? 1 : 0) << c.what;
        if (!c.moves.empty() && c.moves.front() == -6) {
            EXPECT_LT(rowX(*strip), -40) << c.what;
        }
        driver.stage->removeChild(strip.get());
    }
}

TEST_F(UIKineticContainerTest, TapsOnANarrowRowCountRightAfterADragOnAnotherStripOfTheKind)
{
    auto wide = add(20, 100, 0);
    auto narrow = add(4, 100, 300);
    double x = 355;
    driver.press(x, 50);
    drag(x, 50, -40, 20);
    driver.release(x, 50);
    EXPECT_TRUE(TestStrip::isMoving);
    tap(155, 350);
    EXPECT_EQ(narrow->taps, 1);
    EXPECT_EQ(wide->taps, 0);
}

TEST_F(UIKineticContainerTest, StripsOfOneKindShareTheMovingFlagAndOtherKindsKeepTheirOwn)
{
    auto first = add(20, 100, 0);
    auto second = add(20, 100, 150);
    auto other = std::make_shared<OtherStrip>(20, 100);
    other->setY(300);
    driver.stage->addChild(other);
    OtherStrip::isMoving = true;

    double x = 355;
    driver.press(x, 50);
    drag(x, 50, -40, 20);
    driver.release(x, 50);
    EXPECT_TRUE(TestStrip::isMoving);
    // The cast is needed because the static member isMoving in TestStrip hides the base method of
    // that name.
    EXPECT_TRUE(static_cast<UIKineticContainer&>(*second).isMoving());
    EXPECT_TRUE(OtherStrip::isMoving);

    tap(355, 350);
    EXPECT_FALSE(OtherStrip::isMoving);
    EXPECT_TRUE(TestStrip::isMoving);
    EXPECT_EQ(other->taps, 1);
    EXPECT_EQ(first->taps + second->taps, 0);
}

TEST_F(UIKineticContainerTest, LeavingTheStripEndsTheDragAndComingBackDoesNotResumeIt)
{
    auto strip = add(20, 100);
    double x = 400;
    driver.press(x, 50);
    drag(x, 50, -20, 10);
    driver.move(x, 300);  // off the strip
    EXPECT_TRUE(strip->gliding());
    const double atRollOut = rowX(*strip);
    driver.move(x - 100, 50);  // back over it, finger still down
    EXPECT_EQ(rowX(*strip), atRollOut);
    driver.frame();
    EXPECT_NE(rowX(*strip), atRollOut);
}

TEST_F(UIKineticContainerTest, APressCatchesAGlidingRowWhereItStands)
{
    auto strip = add(20, 100);
    double x = 400;
    driver.press(x, 50);
    drag(x, 50, -60, 20);
    driver.release(x, 50);
    driver.frames(3);
    ASSERT_TRUE(strip->gliding());
    const double held = rowX(*strip);
    driver.press(400, 50);
    EXPECT_FALSE(strip->gliding());
    driver.frames(3);
    EXPECT_EQ(rowX(*strip), held);
}

TEST_F(UIKineticContainerTest, ARowSetByItsOwnerBeyondItsBoundsStaysUntilTheNextGlideStep)
{
    auto strip = add(16, 102);  // 1632 wide
    // The left limit is 640 - 1632 - 5 = -997, so -1000 lies 3 units past it. Frames alone do not
    // correct that; the tap's release leads to one glide step, which clamps the row and ends
    // there, the speed being zero.
    strip->itemContainer()->setX(-1000);
    driver.frames(3);
    EXPECT_EQ(rowX(*strip), -1000);
    tap(300, 50);
    driver.frame();
    EXPECT_EQ(rowX(*strip), 640 - 1632 - 5);
    EXPECT_FALSE(strip->gliding());
    EXPECT_EQ(strip->taps, 1);
}

TEST_F(UIKineticContainerTest, PressesDoNothingWhileTheKindIgnoresThem)
{
    auto strip = add(20, 100);
    strip->locked = true;
    double x = 355;
    driver.press(x, 50);
    drag(x, 50, -60, 20);
    driver.release(x, 50);
    driver.frames(5);
    EXPECT_EQ(rowX(*strip), 5);
    EXPECT_FALSE(strip->gliding());
}

}  // namespace
