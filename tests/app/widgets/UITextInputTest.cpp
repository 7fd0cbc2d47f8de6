/*
 * Checks a caption label and the one-line text input built around it, whose hint doubles as
 * content until something is typed. The fixture taps into the field to focus it, taps elsewhere to
 * blur it, and sends keys and text through the stage. The field's visible text and content() can
 * differ: focusing empties the display while content() still returns the hint.
 */
#include "app/views/comp/TitleText.h"
#include "app/views/comp/UITextInput.h"

#include "app/App.h"
#include "app/views/comp/Theme.h"

#include "tests/app/widgets/EventRecorder.h"
#include "tests/app/widgets/WidgetFixture.h"

#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tovira::App;
using tovira::TitleText;
using tovira::UITextInput;
using tovira::testing::EventRecorder;
using Events = std::vector<std::string>;

class UITextInputTest : public tovira::testing::WidgetFixture {
protected:
    std::shared_ptr<UITextInput> line(std::string hint, bool password, int maxChars = 100)
    {
        auto l = std::make_shared<UITextInput>(std::make_shared<TitleText>("密码"), std::move(hint), password, maxChars);
        l->setX(30);
        l->setY(200);
        driver.stage->addChild(l);
        return l;
    }
    void focus(const UITextInput& l)
    {
        const rt::Rect f = l.field().getBounds(driver.stage.get());
        // The tap lands 5 units inside the field's left edge at mid-height, clear of the label.
        tap(f.x + 5, f.y + f.height / 2);
    }
    // The line stands at y 200, so a tap down here misses it and takes the focus away.
    void blur() { tap(600, 900); }
};

TEST_F(UITextInputTest, TitleTextShowsItsTextInTheThemeColourAndTakesNoPointerInput)
{
    for (const char* sex : {"w", "m"}) {
        App::sex = sex;
        TitleText title("邮箱");
        const rt::TextFormat f = title.field().formatAt(0);
        EXPECT_EQ(title.field().text(), "邮箱");
        EXPECT_EQ(f.font, "Arial");
        EXPECT_EQ(f.size, 30);
        EXPECT_EQ(f.color, std::string(sex) == "w" ? 0xD62575u : 0x159BC8u);
        EXPECT_FALSE(title.field().selectable());
        EXPECT_NEAR(title.width(), title.field().textWidth() + 4, 1);
    }
    auto title = std::make_shared<TitleText>("昵称");
    driver.stage->addChild(title);
    // The title covers this point, yet the stage itself is the target: the pointer passes through
    // the label.
    EXPECT_EQ(driver.stage->targetAt({10, 10}), driver.stage.get());
}

TEST_F(UITextInputTest, TheLineLaysOutLabelAndFieldOnItsBackground)
{
    auto l = line("请输入", false);
    const double bw = l->background().width(), bh = l->background().height();
    const auto* label = l->getChildByName("TitleText");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->x(), 10);
    EXPECT_NEAR(label->y(), (bh - label->height()) / 2, 1e-9);
    EXPECT_NEAR(l->field().x(), 10 + label->width(), 1e-9);
    // The field takes what remains after 10 units on the left, the label, and 20 units on the
    // right.
    EXPECT_NEAR(l->field().width(), bw - label->width() - 30, 1e-9);
    EXPECT_EQ(l->field().height(), 46);
    EXPECT_NEAR(l->field().y(), (bh - 46) / 2, 1e-9);
    EXPECT_EQ(l->field().type(), rt::TextFieldType::Input);
    EXPECT_EQ(l->field().text(), "请输入");
    EXPECT_EQ(l->content(), "请输入");
}

TEST_F(UITextInputTest, APasswordLineShowsItsHintInClearThenKeepsWhatWasTypedMasked)
{
    auto l = line("请输入密码", true);
    EventRecorder rec(*l, {"change"});
    EXPECT_EQ(l->field().text(), "请输入密码");
    EXPECT_FALSE(l->field().displayAsPassword());

    focus(*l);
    EXPECT_EQ(l->field().text(), "");
    EXPECT_EQ(l->content(), "请输入密码");
    driver.stage->handleTextInput("x");
    EXPECT_EQ(l->field().text(), "x");
    EXPECT_TRUE(l->field().displayAsPassword());
    EXPECT_EQ(l->content(), "x");
    EXPECT_EQ(rec.take(), Events{"change"});

    blur();
    // A second focus must not clear the field again, since the x was typed and is no longer the
    // hint.
    focus(*l);
    EXPECT_EQ(l->field().text(), "x");
    EXPECT_EQ(l->content(), "x");
    // The focusing tap may set the caret before the x, so End moves it behind; y then gives xy.
    driver.stage->handleKeyDown(rt::keys::End);
    driver.stage->handleTextInput("y");
    EXPECT_EQ(l->content(), "xy");
    driver.stage->handleKeyDown(rt::keys::Backspace);
    EXPECT_EQ(l->content(), "x");
    // One event for the y and one for the Backspace; blurring and focusing raised none.
    EXPECT_EQ(rec.take(), (Events{"change", "change"}));
}

TEST_F(UITextInputTest, ALineFocusedAndLeftUntouchedKeepsItsHintAsContent)
{
    auto l = line("昵称", false);
    EventRecorder rec(*l, {"change"});
    focus(*l);
    blur();
    // The hint does not return to the display after the blur, and no change is reported.
    EXPECT_EQ(l->field().text(), "");
    EXPECT_EQ(l->content(), "昵称");
    EXPECT_EQ(rec.take(), Events{});
    focus(*l);
    driver.stage->handleTextInput("小明");
    blur();
    focus(*l);
    EXPECT_EQ(l->field().text(), "小明");
    EXPECT_FALSE(l->field().displayAsPassword());
}

TEST_F(UITextInputTest, TypingPastTheLimitIsRefused)
{
    auto l = line("", false, 16);
    focus(*l);
    driver.stage->handleTextInput("abcdefghijklmnop");
    // The first string fills all 16 places, so the limit lets in nothing more.
    driver.stage->handleTextInput("q");
    EXPECT_EQ(l->content(), "abcdefghijklmnop");
}

TEST_F(UITextInputTest, AFormListeningOnTheLineHearsEachEditOnce)
{
    auto form = std::make_shared<rt::Sprite>();
    driver.stage->addChild(form);
    auto l = std::make_shared<UITextInput>(std::make_shared<TitleText>("邮箱"));
    form->addChild(l);
    EventRecorder onForm(*form, {"change"});
    EventRecorder onLine(*l, {"change"});
    focus(*l);
    driver.stage->handleTextInput("a");
    EXPECT_EQ(onLine.take(), Events{"change"});
    // The line's change does not bubble, so a parent has to listen on the line itself.
    EXPECT_EQ(onForm.take(), Events{});
}

}  // namespace
