/*
 * Checks a panel that slides up from the bottom edge and carries three sliders whose values land
 * in the static UISliderBar::scaleValues. The fixture hangs the bar in a parent sprite, so a
 * recorder there hears the adjustColor events bubble up. Tests that drag knobs call showFully()
 * first, since drags start from the knobs' place on the stage.
 */
#include "app/views/comp/UISliderBar.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "runtime/display/MovieClip.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using tovira::UISliderBar;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;
using Values = std::array<double, 3>;

class UISliderBarTest : public tovira::testing::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Values other than zero show that building a bar clears the static array, which would
        // otherwise keep what an earlier bar left.
        UISliderBar::scaleValues = {7, 7, 7};
        screen = std::make_shared<rt::Sprite>();
        driver.stage->addChild(screen);
        bar = std::make_shared<UISliderBar>();
        screen->addChild(bar);
    }

    void showFully()
    {
        bar->show();
        driver.frames(10);
        ASSERT_EQ(bar->state(), UISliderBar::State::Shown);
    }
    rt::Point knobCentre(int slider) const
    {
        const rt::Rect k = bar->knob(slider).getBounds(driver.stage.get());
        return {k.x + k.width / 2, k.y + k.height / 2};
    }
    // Drags a knob so that it ends at knob x (within its slider).
    void dragKnobTo(int slider, double x)
    {
        const rt::Point c = knobCentre(slider);
        // dx is measured in the knob's own track units and then used on the stage, which holds as
        // long as the panel is not scaled.
        const double dx = x - bar->knob(slider).x();
        driver.press(c.x, c.y);
        driver.move(c.x + dx, c.y);
        driver.release(c.x + dx, c.y);
    }

    std::shared_ptr<rt::Sprite> screen;
    std::shared_ptr<UISliderBar> bar;
};

TEST_F(UISliderBarTest, StartsHiddenBelowTheBottomEdgeWithTheKnobsAtTheirStart)
{
    EXPECT_EQ(bar->panel().x(), 320);
    EXPECT_EQ(bar->panel().y(), 960);
    EXPECT_EQ(bar->state(), UISliderBar::State::Hidden);
    EXPECT_EQ(bar->knob(0).x(), 0);
    EXPECT_EQ(bar->knob(1).x(), 230);
    EXPECT_EQ(bar->knob(2).x(), 230);
    EXPECT_EQ(UISliderBar::scaleValues, (Values{0, 0, 0}));
}

TEST_F(UISliderBarTest, KnobPositionsGiveTheirValues)
{
    struct Case {
        std::array<double, 3> knobs;
        Values values;
    };
    // Tracks run from 0 to 460. Slider 1 gives 100 x / 460, slider 2 the same less 50, and slider
    // 3 gives 20 x / 460 - 10: at 253 slider 2 shows 55 - 50 = 5, at 241.5 slider 3 shows 10.5 -
    // 10 = 0.5.
    const Case cases[] = {
        {{115, 345, 0}, {25, 25, -10}},
        {{460, 460, 460}, {100, 50, 10}},
        {{0, 0, 0}, {0, -50, -10}},
        {{230, 230, 230}, {50, 0, 0}},
        {{46, 253, 241.5}, {10, 5, 0.5}},
    };
    showFully();
    for (const Case& c : cases) {
        EventRecorder rec(*screen, {"adjustColor"});
        for (int i = 0; i < 3; ++i)
            dragKnobTo(i, c.knobs[static_cast<size_t>(i)]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(UISliderBar::scaleValues[static_cast<size_t>(i)], c.values[static_cast<size_t>(i)], 1e-9)
                << "slider " << i + 1 << " at " << c.knobs[static_cast<size_t>(i)];
        // Each drag makes a single move and so adds one event; the release adds none.
        EXPECT_EQ(rec.take().size(), 3u);
    }
}

TEST_F(UISliderBarTest, AKnobHeldPastItsEndShowsTheEndValueAndALetGoAnywhereEndsTheDrag)
{
    showFully();
    const rt::Point c = knobCentre(0);
    driver.press(c.x, c.y);
    driver.move(c.x + 437, c.y);  // knob at 437: 95
    EXPECT_NEAR(UISliderBar::scaleValues[0], 95, 1e-9);
    driver.move(c.x + 700, c.y - 400);  // far past the end and off the row
    // The knob stops at the track's end and ignores the vertical movement.
    EXPECT_EQ(bar->knob(0).x(), 460);
    EXPECT_EQ(bar->knob(0).y(), 0);
    EXPECT_EQ(UISliderBar::scaleValues[0], 100);
    driver.release(c.x + 700, c.y + 400);  // below the panel, off the screen
    driver.move(c.x, c.y);
    EXPECT_EQ(bar->knob(0).x(), 460);
    EXPECT_EQ(UISliderBar::scaleValues[0], 100);
}

TEST_F(UISliderBarTest, ShowSlidesInForTenFramesAndOnlyThenTapsOutsideHideIt)
{
    bar->show();
    driver.frames(5);
    // The slide covers 300 units in ten frames, 30 per frame, so five frames give 150.
    EXPECT_EQ(bar->panel().y(), 960 - 150);
    tap(100, 100);  // during the slide-in
    driver.frames(5);
    EXPECT_EQ(bar->panel().y(), 660);
    EXPECT_EQ(bar->state(), UISliderBar::State::Shown);

    struct Case {
        const char* what;
        double x, y;
        bool hides;
    };
    const rt::Point knob = knobCentre(1);
    const Case cases[] = {
        {"the panel's own drawing", 320, 680, false},
        {"a knob", knob.x, knob.y, false},
        {"a track beside its knob", knob.x + 120, knob.y, true},
        {"anywhere else", 100, 100, true},
    };
    for (const Case& c : cases) {
        tap(c.x, c.y);
        EXPECT_EQ(bar->state() == UISliderBar::State::SlidingOut, c.hides) << c.what;
        driver.frames(10);
        EXPECT_EQ(bar->panel().y(), c.hides ? 960 : 660) << c.what;
        // A case that hid the panel brings it back, so that the next starts from Shown.
        if (c.hides)
            showFully();
    }
}

TEST_F(UISliderBarTest, TheLastOfShowAndHideWinsFromWhereThePanelIs)
{
    bar->show();
    driver.frames(4);
    // Four frames of showing reach 840; hiding starts there and one frame gives 870. Two more
    // frames of showing then reach 810.
    bar->hide();
    driver.frame();
    EXPECT_EQ(bar->panel().y(), 960 - 90);
    bar->show();
    driver.frames(2);
    EXPECT_EQ(bar->panel().y(), 960 - 150);
    driver.frames(10);
    EXPECT_EQ(bar->state(), UISliderBar::State::Shown);
    bar->hide();
    tap(100, 100);  // the listener went with hide()
    driver.frames(10);
    EXPECT_EQ(bar->state(), UISliderBar::State::Hidden);
    EXPECT_EQ(bar->panel().y(), 960);
}

TEST_F(UISliderBarTest, ResetPutsTheKnobsBackAndRaisesAdjustColorThatBubbles)
{
    showFully();
    dragKnobTo(0, 300);
    dragKnobTo(2, 10);
    // The recorder starts after the drags, so it hears only the one event that reset() raises for
    // all three knobs.
    EventRecorder rec(*screen, {"adjustColor"});
    bar->reset();
    EXPECT_EQ(rec.take(), Events{"adjustColor"});
    EXPECT_EQ(bar->knob(0).x(), 0);
    EXPECT_EQ(bar->knob(2).x(), 230);
    EXPECT_EQ(UISliderBar::scaleValues, (Values{0, 0, 0}));
}

}  // namespace
