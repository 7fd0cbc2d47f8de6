/*
 * Checks a toggle of two overlapping buttons, one per sex, in which a tap slides the back button
 * to the front and then raises sexChange. make() sets App::sex and builds the toggle; taps and
 * frames drive the swap. A listener has to switch App::sex while the event is running, because the
 * buttons' final frames follow that value.
 */
#include "app/views/comp/UISexChange.h"

#include "app/App.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "runtime/display/MovieClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using tovira::App;
using tovira::UISexChange;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;

class UISexChangeTest : public tovira::testing::WidgetFixture {
protected:
    std::shared_ptr<UISexChange> make(const char* sex)
    {
        // The sex must be set first, as the new toggle lays out its buttons from it.
        App::sex = sex;
        auto toggle = std::make_shared<UISexChange>();
        toggle->setX(20);
        toggle->setY(20);
        driver.stage->addChild(toggle);
        return toggle;
    }

    // The main screen's handling: the sex switches before the event returns.
    rt::ScopedConnection switchSexOn(UISexChange& toggle)
    {
        // The caller must keep the returned connection for as long as the switching is wanted,
        // hence the otherwise unused switching variables.
        return toggle.on("sexChange", [](rt::Event&) { App::sex = *App::sex == "w" ? "m" : "w"; });
    }

    static bool above(const rt::DisplayObject& a, const rt::DisplayObject& b)
    {
        // A higher child index is drawn later and so on top; the comparison means something only
        // when both share a parent.
        return a.parent()->indexOf(&a) > b.parent()->indexOf(&b);
    }

    // Screen points over each button's drawing when laid out.
    static constexpr double kBackX = 40, kBackY = 40, kFrontX = 80, kFrontY = 80;
};

struct Layout {
    const char* sex;
    const char* front;
};

TEST_F(UISexChangeTest, TheCurrentSexIsInFrontOnFrameTwoAndTheOtherBehindOnFrameOne)
{
    for (const Layout& c : {Layout{"w", "BtnFemale"}, Layout{"m", "BtnMale"}}) {
        auto toggle = make(c.sex);
        rt::MovieClip& front = std::string(c.front) == "BtnMale" ? toggle->btnMale() : toggle->btnFemale();
        rt::MovieClip& back = &front == &toggle->btnMale() ? toggle->btnFemale() : toggle->btnMale();
        EXPECT_EQ(front.name(), c.front);
        EXPECT_EQ(front.x(), 20);
        EXPECT_EQ(front.y(), 20);
        EXPECT_EQ(front.currentFrame(), 2) << c.sex;
        EXPECT_EQ(back.x(), 0);
        EXPECT_EQ(back.y(), 0);
        EXPECT_EQ(back.currentFrame(), 1) << c.sex;
        EXPECT_TRUE(above(front, back)) << c.sex;
    }
}

TEST_F(UISexChangeTest, SetBtnWithAnUnknownSexLeavesTheButtonsAsTheyAre)
{
    auto toggle = make("w");
    // With no value the sex matches neither button, so setBtn() has no front to choose and the
    // layout for w stays.
    App::sex.reset();
    toggle->setBtn();
    EXPECT_EQ(toggle->btnFemale().x(), 20);
    EXPECT_EQ(toggle->btnFemale().currentFrame(), 2);
    EXPECT_EQ(toggle->btnMale().currentFrame(), 1);
    EXPECT_TRUE(above(toggle->btnFemale(), toggle->btnMale()));
}

TEST_F(UISexChangeTest, ASwapGlidesForSixFramesThenRaisesSexChangeOnceAndShowsTheNewSex)
{
    struct Case {
        const char* from;
        const char* to;
    };
    for (const Case& c : {Case{"w", "m"}, Case{"m", "w"}}) {
        auto toggle = make(c.from);
        auto switching = switchSexOn(*toggle);
        EventRecorder rec(*toggle, {"sexChange"});
        // The mover is the button behind, the one for the sex being switched to.
        rt::MovieClip& mover = std::string(c.from) == "w" ? toggle->btnMale() : toggle->btnFemale();
        rt::MovieClip& other = &mover == &toggle->btnMale() ? toggle->btnFemale() : toggle->btnMale();

        tap(kFrontX, kFrontY);
        // The button going to the front is put above at once; frames stay during the glide.
        EXPECT_TRUE(above(mover, other)) << c.from;
        tap(kFrontX, kFrontY);  // ignored while the swap runs
        driver.frame();
        // The glide runs 5 units per frame along the diagonal, so one frame adds 5 x cos 45° =
        // 3.54 to x. From (0, 0) to (20, 20) is 28.28 units: five frames cover 25 and the sixth
        // arrives.
        EXPECT_NEAR(mover.x(), 5 * std::cos(std::atan2(1.0, 1.0)), 1e-9);
        EXPECT_EQ(mover.currentFrame(), 1);
        driver.frames(4);
        EXPECT_EQ(rec.take(), Events{}) << c.from;
        driver.frame();
        EXPECT_EQ(rec.take(), Events{"sexChange"}) << c.from;
        EXPECT_EQ(*App::sex, c.to);
        EXPECT_EQ(mover.x(), 20);
        EXPECT_EQ(mover.y(), 20);
        EXPECT_EQ(mover.currentFrame(), 2);
        EXPECT_EQ(other.x(), 0);
        EXPECT_EQ(other.y(), 0);
        EXPECT_EQ(other.currentFrame(), 1);
        EXPECT_TRUE(above(mover, other));
        EXPECT_FALSE(toggle->swapping());
        driver.frames(10);
        EXPECT_EQ(rec.take(), Events{}) << c.from;
        driver.stage->removeChild(toggle.get());
    }
}

TEST_F(UISexChangeTest, AFinishedSwapTakesTapsAgain)
{
    auto toggle = make("w");
    auto switching = switchSexOn(*toggle);
    EventRecorder rec(*toggle, {"sexChange"});
    tap(kFrontX, kFrontY);
    driver.frames(6);
    // Taken only because the first swap has ended; the two swaps lead from w to m and back to w.
    tap(kFrontX, kFrontY);
    driver.frames(6);
    EXPECT_EQ(rec.take(), (Events{"sexChange", "sexChange"}));
    EXPECT_EQ(*App::sex, "w");
}

TEST_F(UISexChangeTest, TapsAreIgnoredWhileAnAvatarLoadRuns)
{
    auto toggle = make("w");
    EventRecorder rec(*toggle, {"sexChange"});
    // The false flag stands for a running load. The tap is dropped, not queued, so ten frames
    // later nothing has moved.
    App::motionSynchroEnabled = false;
    tap(kFrontX, kFrontY);
    driver.frames(10);
    EXPECT_EQ(rec.take(), Events{});
    EXPECT_FALSE(toggle->swapping());
    EXPECT_EQ(toggle->btnFemale().x(), 20);
}

TEST_F(UISexChangeTest, APressOnOneButtonAndAReleaseOnTheOtherIsATap)
{
    auto toggle = make("w");
    EventRecorder rec(*toggle, {"sexChange"});
    // Press and release hit different buttons, so the tap has to belong to the toggle as a whole.
    driver.press(kBackX, kBackY);
    driver.release(kFrontX, kFrontY);
    driver.frames(6);
    EXPECT_EQ(rec.take(), Events{"sexChange"});
}

}  // namespace
