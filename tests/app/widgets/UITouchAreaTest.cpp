/*
 * Plays pointer gestures on a touch area and checks which named events come out. The fixture puts
 * the area on a 640 x 960 stage with control switched on; a test then attaches an EventRecorder,
 * presses and releases through the driver and compares what take() returns with the expected list.
 * A gesture is judged by the zone under its release, by its distance from the press and by whether
 * that press began on the area.
 */
#include "app/views/comp/UITouchArea.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovira::UITouchArea;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;

// The area as the main screen places it: zones scaled 0.7, their top at 960 / 12.
class UITouchAreaTest : public tovira::testing::WidgetFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since it fills in the App and GameView state before the area
        // is created.
        WidgetFixture::SetUp();
        area = std::make_shared<UITouchArea>();
        area->repostion(960.0 / 12, 0.7);
        area->setControlEnabeld(true);
        driver.stage->addChild(area);
    }

    std::shared_ptr<UITouchArea> area;
};

struct Gesture {
    const char* what;
    double pressX, pressY, releaseX, releaseY;
    Events expected;
};

TEST_F(UITouchAreaTest, ATapRaisesTheEventOfTheZoneUnderTheRelease)
{
    // Distance is measured in a straight line: a move of (21, 21) is about 29.7 units and still a
    // tap, while 31 units sideways is not.
    const Gesture cases[] = {
        {"head", 320, 200, 320, 200, {"head"}},
        {"body", 320, 390, 320, 390, {"body"}},
        {"legs", 320, 500, 320, 500, {"leg"}},
        {"feet", 320, 600, 320, 600, {"foot"}},
        {"release 30 units away", 320, 200, 350, 200, {"head"}},
        {"release 31 units away", 320, 200, 351, 200, {}},
        {"diagonal just within 30", 320, 200, 341, 221, {"head"}},
        {"press on the body, release on the head 10 units up", 320, 325, 320, 315, {"head"}},
        {"the head-body boundary belongs to the body", 320, 320, 320, 320, {"body"}},
        {"just above the boundary", 320, 319.9, 320, 319.9, {"head"}},
        {"left of the zones", 229, 200, 229, 200, {}},
        {"inside the left edge", 231, 200, 231, 200, {"head"}},
        {"right of the zones", 411, 200, 411, 200, {}},
        {"above the head", 320, 70, 320, 70, {}},
        {"below the feet", 320, 665, 320, 665, {}},
        {"background", 100, 800, 100, 800, {}},
    };
    for (const Gesture& g : cases) {
        // The area is shared by the rows, but a new recorder for each keeps one gesture's events
        // out of the next comparison.
        EventRecorder rec(*area, {"head", "body", "leg", "foot"});
        driver.press(g.pressX, g.pressY);
        driver.release(g.releaseX, g.releaseY);
        EXPECT_EQ(rec.take(), g.expected) << g.what;
    }
}

TEST_F(UITouchAreaTest, ZonesLieWhereTheMainScreenExpectsThem)
{
    const rt::Rect zones = area->zones().getBounds(driver.stage.get());
    EXPECT_NEAR(zones.x, 0.36 * 640, 1e-9);
    EXPECT_NEAR(zones.right(), 0.64 * 640, 1e-9);
    EXPECT_NEAR(zones.y, 80, 1e-9);
    // The bottoms work out at 320, 454.4, 566.4 and 662.4, which is why a tap at y 665 lies below
    // the feet.
    const std::pair<const char*, double> bottoms[] = {
        {"headSp", 960.0 / 3}, {"bodySp", 0.47333 * 960}, {"legSp", 0.59 * 960}, {"footSp", 0.69 * 960}};
    for (const auto& [name, bottom] : bottoms) {
        const auto* zone = area->zones().getChildByName(name);
        ASSERT_NE(zone, nullptr) << name;
        EXPECT_NEAR(zone->getBounds(driver.stage.get()).bottom(), bottom, 0.5) << name;
    }
}

TEST_F(UITouchAreaTest, NothingComesOfTapsWhileControlIsOff)
{
    area->setControlEnabeld(false);
    EventRecorder rec(*area, {"head", "body", "leg", "foot"});
    tap(320, 200);
    tap(320, 390);
    EXPECT_EQ(rec.take(), Events{});
    // The same recorder stays attached, so an event held back while control was off would show up
    // here beside the new one.
    area->setControlEnabeld(true);
    tap(320, 200);
    EXPECT_EQ(rec.take(), Events{"head"});
}

TEST_F(UITouchAreaTest, AReleaseCountsOnlyAfterAPressOfTheSameGestureOnTheArea)
{
    auto button = std::make_shared<rt::Sprite>();
    button->graphics().beginFill(0x000000);
    button->graphics().drawRect(20, 20, 80, 80);
    driver.stage->addChild(button);
    EventRecorder rec(*area, {"head", "body", "leg", "foot"});

    // A press on the head zone released on the button, then a press on the
    // button released on the head zone close to the first press.
    driver.press(320, 200);
    driver.release(60, 60);
    driver.press(60, 60);
    // This point is about 7 units from the first press at (320, 200), so a press left over from
    // the earlier gesture would turn it into a tap.
    driver.release(325, 205);
    EXPECT_EQ(rec.take(), Events{});

    tap(320, 200);
    EXPECT_EQ(rec.take(), Events{"head"});
}

}  // namespace
