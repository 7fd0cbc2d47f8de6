/*
 * Checks a two-position switch: a knob dragged along a bar that snaps to position 0 or 1 on
 * release and then runs the action chosen when the switch was made. Three makers are covered, for
 * the face mode, the registration sex and the caption direction. Starting position and theme come
 * from static state, so tests set App and PersonalData before they build a switch. The release is
 * listened for on the stage, which is why one outside the switch still ends the drag.
 */
#include "app/views/comp/UIToggleSwitch.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "app/data/PersonalData.h"
#include "app/views/comp/Theme.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovira::App;
using tovira::DataBaseOperator;
using tovira::PersonalData;
using tovira::UIToggleSwitch;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;

class UIToggleSwitchTest : public tovira::testing::WidgetFixture {
protected:
    void TearDown() override
    {
        // Records and personal data are static; clearing them keeps one test's records or sign-in
        // sex from reaching the next.
        DataBaseOperator::recordDatas.reset();
        PersonalData::reset();
        WidgetFixture::TearDown();
    }

    void put(const std::shared_ptr<UIToggleSwitch>& toggle)
    {
        toggle->setX(100);
        toggle->setY(300);
        driver.stage->addChild(toggle);
    }
    // Presses the knob in its middle, moves the pointer by (dx, dy) and lets
    // go there, or at the given release point.
    void dragKnob(UIToggleSwitch& toggle, double dx, double dy = 0, const rt::Point* releaseAt = nullptr)
    {
        const rt::Rect k = toggle.knob().getBounds(driver.stage.get());
        const double x = k.x + k.width / 2, y = k.y + k.height / 2;
        driver.press(x, y);
        driver.move(x + dx, y + dy);
        if (releaseAt)
            driver.release(releaseAt->x, releaseAt->y);
        else
            driver.release(x + dx, y + dy);
    }
    static std::string caption(const UIToggleSwitch& t) { return t.knob().child<rt::TextField>("txt")->text(); }
};

TEST_F(UIToggleSwitchTest, AReleaseSnapsToTheNearerPositionAndSetsTheFaceMode)
{
    struct Case {
        const char* what;
        int faceModeBefore;
        double dx;
        int position;
    };
    // The face-mode knob is 130 units wide.
    const Case cases[] = {
        {"exactly half a knob from position 0", 2, 65, 1},
        {"just below half", 2, 64.99, 0},
        {"far past the right end", 2, 500, 1},
        {"from position 1 far past the left end", 1, -500, 0},
        {"from position 1 a little to the left", 1, -40, 1},
        {"a tap without a move", 1, 0, 1},
    };
    for (const Case& c : cases) {
        // Mode and position are tied by mode = 2 - position: mode 2 starts at position 0 and mode
        // 1 at position 1, so the mode must be set before the switch is built.
        App::faceMode = c.faceModeBefore;
        // The release also writes the mode to the first record, so the test supplies one; the
        // inner braces make a JSON object with the key facemode.
        DataBaseOperator::recordDatas = std::vector<nlohmann::json>{{{"facemode", c.faceModeBefore}}};
        auto toggle = UIToggleSwitch::makeFaceMode();
        put(toggle);
        ASSERT_EQ(toggle->knobWidth(), 130);
        EventRecorder rec(*driver.stage, {"faceModeChanged"});
        // The border is half the knob's width, 65, and belongs to position 1: 65 snaps right and
        // 64.99 back to 0. From position 1 a drag of -40 leaves the knob at 90, and it returns to
        // 1.
        dragKnob(*toggle, c.dx);
        EXPECT_EQ(toggle->toggleIndex(), c.position) << c.what;
        EXPECT_EQ(toggle->knob().x(), c.position * 130) << c.what;
        EXPECT_EQ(caption(*toggle), c.position == 0 ? "2D模式" : "3D模式") << c.what;
        EXPECT_EQ(App::faceMode, 2 - c.position) << c.what;
        EXPECT_EQ((*DataBaseOperator::recordDatas)[0]["facemode"], 2 - c.position) << c.what;
        // The action runs on every release, also when the position stays as it was, as after a
        // plain tap.
        EXPECT_EQ(rec.take(), Events{"faceModeChanged"}) << c.what;
        EXPECT_FALSE(toggle->dragging());
        driver.stage->removeChild(toggle.get());
    }
}

TEST_F(UIToggleSwitchTest, WhileDraggedTheKnobStaysOnItsTrackBetweenTheTwoPositionsAndKeepsItsCaption)
{
    App::faceMode = 2;
    auto toggle = UIToggleSwitch::makeFaceMode();
    put(toggle);
    const rt::Rect k = toggle->knob().getBounds(driver.stage.get());
    // Pressed 20 units in from the corner, not at the centre, so that a knob jumping to the
    // pointer would show.
    const double x = k.x + 20, y = k.y + 20;
    driver.press(x, y);
    driver.move(x + 50, y + 80);
    EXPECT_EQ(toggle->knob().x(), 50);  // the offset to the pointer is kept
    EXPECT_EQ(toggle->knob().y(), toggle->bar().y());
    EXPECT_EQ(caption(*toggle), "2D模式");
    driver.move(x + 400, y);
    EXPECT_EQ(toggle->knob().x(), 130);
    driver.move(x - 400, y);
    EXPECT_EQ(toggle->knob().x(), 0);
    EXPECT_TRUE(toggle->dragging());
}

TEST_F(UIToggleSwitchTest, ALetGoOutsideTheSwitchStillSnapsAndRunsTheAction)
{
    App::faceMode = 2;
    auto toggle = UIToggleSwitch::makeFaceMode();
    put(toggle);
    EventRecorder rec(*driver.stage, {"faceModeChanged"});
    const rt::Point farAway{620, 940};
    // The drag moves 100 units, past the border at 65, and the release comes far from both knob
    // and bar.
    dragKnob(*toggle, 100, 0, &farAway);
    EXPECT_EQ(toggle->toggleIndex(), 1);
    EXPECT_EQ(App::faceMode, 1);
    EXPECT_EQ(rec.take(), Events{"faceModeChanged"});
    // The stage listener went with the release: a later release does nothing.
    tap(10, 10);
    EXPECT_EQ(rec.take(), Events{});
}

TEST_F(UIToggleSwitchTest, TheRegistrationSwitchStartsFromTheSignInSexAndHandsOnMOrW)
{
    struct Case {
        std::optional<std::string> signInSex;
        int start;
        const char* startCaption;
    };
    for (const Case& c : {Case{"m", 0, "男"}, Case{"w", 1, "女"}, Case{std::nullopt, 1, "女"}}) {
        // Of these cases only m starts at position 0; w and a missing sex both start at 1.
        PersonalData::sex = c.signInSex;
        std::vector<std::string> handed;
        auto toggle = UIToggleSwitch::makeRegistrationSex([&](const std::string& sex) { handed.push_back(sex); });
        put(toggle);
        EXPECT_EQ(toggle->toggleIndex(), c.start);
        EXPECT_EQ(caption(*toggle), c.startCaption);
        const rt::TextFormat f = toggle->knob().child<rt::TextField>("txt")->formatAt(0);
        EXPECT_EQ(f.font, "黑体");
        EXPECT_EQ(f.size, 20);
        EXPECT_EQ(f.color, 0xFFFFFFu);

        // 60 units are enough to reach the other position, so the first drag switches and the
        // second switches back: from m the callback gets w, then m.
        dragKnob(*toggle, c.start == 0 ? 60 : -60);
        dragKnob(*toggle, c.start == 0 ? -60 : 60);
        EXPECT_EQ(handed, (std::vector<std::string>{c.start == 0 ? "w" : "m", c.start == 0 ? "m" : "w"}));
        EXPECT_EQ(caption(*toggle), c.startCaption);
        driver.stage->removeChild(toggle.get());
    }
}

TEST_F(UIToggleSwitchTest, TheSymbolSwitchesShowTheThemeFrame)
{
    for (const char* sex : {"w", "m"}) {
        App::sex = sex;
        auto toggle = UIToggleSwitch::makeFaceMode();
        EXPECT_EQ(toggle->bar().currentFrame(), tovira::Theme::frame()) << sex;
        EXPECT_EQ(toggle->knob().currentFrame(), tovira::Theme::frame()) << sex;
    }
}

TEST_F(UIToggleSwitchTest, TheCaptionDirectionUsesTheEditorPairOfTheSexAndItsTrack)
{
    struct Case {
        const char* sex;
        const char* bar;
        const char* knob;
    };
    for (const Case& c : {Case{"w", "toggleBar1", "toggleBtn1"}, Case{"m", "toggleBar2", "toggleBtn2"}}) {
        App::sex = c.sex;
        auto editor = tovira::Theme::symbol("TextEditor");
        // The editor is put on the theme's frame first, because the switch is built from the bar
        // and knob found among its children.
        editor->gotoAndStop(tovira::Theme::frame());
        editor->setY(200);
        driver.stage->addChild(editor);
        std::vector<int> released;
        auto toggle = UIToggleSwitch::makeCaptionDirection(
            *editor, [&](UIToggleSwitch& self, int position) {
                EXPECT_EQ(&self.knob(), editor->getChildByName(c.knob));
                released.push_back(position);
            });
        EXPECT_EQ(&toggle->bar(), editor->getChildByName(c.bar));
        // Setting the position from code moves the knob and changes the caption without running
        // the action.
        toggle->setToggle(1);
        EXPECT_EQ(toggle->knob().x(), toggle->bar().x() + toggle->knobWidth());
        EXPECT_EQ(caption(*toggle), "竖向");
        EXPECT_TRUE(released.empty());

        dragKnob(*toggle, -500, 30);
        EXPECT_EQ(toggle->knob().x(), toggle->bar().x());
        EXPECT_EQ(toggle->knob().y(), toggle->bar().y());
        EXPECT_EQ(caption(*toggle), "横向");
        // A press and release in place at position 0 runs the action again, hence the two zeros.
        dragKnob(*toggle, 0);
        EXPECT_EQ(released, (std::vector<int>{0, 0}));
        driver.stage->removeChild(editor.get());
    }
}

TEST_F(UIToggleSwitchTest, SetToggleRefusesAPositionOtherThanZeroOrOne)
{
    auto toggle = UIToggleSwitch::makeFaceMode();
    try {
        toggle->setToggle(2);
        // FAIL returns from the test when nothing is thrown; the catch is written out so that the
        // message can be compared.
        FAIL() << "no throw";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "UIToggleSwitch::setToggle(): position 2 is neither 0 nor 1");
    }
}

}  // namespace
