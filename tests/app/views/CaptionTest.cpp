/*
 * Drives the caption feature on a real main screen through its public calls, simulated presses,
 * gestures and typing, then reads the resulting display objects. Text enters through addTxt, the
 * editor or the entry panel and ends up in one MyTextField, while colours and direction live in
 * static fields of UITextEditor that outlast a caption. Because of that shared state, many checks
 * set a choice first and look at the next caption afterwards. The fixture's accessors look parts
 * up by name at each call, so a null result means the part is not on the screen at that moment.
 */
#include "tests/app/views/ViewsFixture.h"

#include "app/views/UIMain.h"
#include "app/views/caption/MyTextField.h"
#include "app/views/caption/UITextColorGrids.h"
#include "app/views/caption/UITextEditor.h"
#include "app/views/caption/UITextEnterPanel.h"
#include "app/views/comp/UIToggleSwitch.h"
#include "app/views/guide/UIGuidePage.h"
#include "app/views/shop/UIShop.h"
#include "app/views/shop/UIShopLabelContainer.h"

#include "runtime/display/BitmapData.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/MovieClip.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tovira::testing {
namespace {

// The main screen on the stage as the first avatar load leaves it (re-themed
// for the sex), with nobody signed in so the shop asks the server for nothing.
class CaptionTest : public ViewsTest {
protected:
    // Tests start with the record set to false; the guide test at the end sets it to true again
    // before it builds the screen.
    void SetUp() override
    {
        ViewsTest::SetUp();
        setRecord(false);
    }

    // changeUI works on the screen that addMainUI has put in place, so the order is fixed.
    // MainView holds the screen, so after MainView::reset() a test has to call this again for a
    // new reference.
    UIMain& mainScreen()
    {
        MainView::addMainUI();
        MainView::uiMain()->changeUI();
        return *MainView::uiMain();
    }
    static MyTextField& caption() { return *MainView::uiMain()->mtf; }
    static rt::MovieClip* hint() { return MainView::uiMain()->child<rt::MovieClip>("txtGuide"); }
    // Fetched at each call because opening the text tab again makes a new editor; a reference kept
    // across showShop would belong to the old one.
    static UITextEditor& editor()
    {
        UITextEditor* e = MainView::uiMain()->shop().textEditor();
        EXPECT_TRUE(e) << "the text tab is not open";
        return *e;
    }
    // The bounds are taken without a target space and used as stage coordinates by taps and
    // gestures, so the point follows a caption that was moved, zoomed or turned.
    static rt::Point centreOf(const rt::DisplayObject& o)
    {
        const rt::Rect b = o.getBounds(nullptr);
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void tapOn(const rt::DisplayObject& o)
    {
        const rt::Point p = centreOf(o);
        tap(p.x, p.y);
    }
    // The scale is a factor on the present zoom, not a target: two pinches of 1.5 give 2.25.
    void pinchCaption(double scale)
    {
        const rt::Point p = centreOf(caption());
        driver.stage->handleGestureZoom(scale, scale, p.x, p.y);
    }
    UITextEnterPanel* panel() const { return MainView::uiMain()->child<UITextEnterPanel>("UITextEnterPanel"); }
    UITextColorGrids* picker() const { return MainView::uiMain()->child<UITextColorGrids>("UITextColorGrids"); }
    static rt::MovieClip& editorPart(const char* name) { return *editor().art().child<rt::MovieClip>(name); }
    // Draws onto a fully transparent bitmap and reads the middle pixel with its alpha. Black then
    // reads 0xFF000000, which differs from the 0 of a swatch that drew nothing.
    static std::uint32_t swatchColour(const rt::Sprite& swatch)
    {
        rt::BitmapData drawn(30, 30, true, 0);
        drawn.draw(swatch);
        return drawn.getPixel32(15, 15);
    }
};

TEST_F(CaptionTest, ACaptionIsBoldGlowingThemedTextCentredAtTheTopAndAMotionTitleIsShownWhole)
{
    UIMain& main = mainScreen();
    main.addTxt("你好Tovira");
    const MyTextField& c = caption();
    const rt::TextField& field = c.field();
    EXPECT_EQ(c.parent(), main.textSp.get());
    // 320 is the middle of the 640 wide design area. The origin is the caption's middle, so y = 10
    // + height leaves the top edge at 10 + height / 2: a height of 60 gives y 70 and a top edge at
    // 40.
    EXPECT_EQ(c.x(), 320);
    EXPECT_DOUBLE_EQ(c.y(), 10 + c.height());
    // Centred on the clip's origin, so zoom and turn go about the caption's middle.
    EXPECT_DOUBLE_EQ(field.x(), -field.boxWidth() / 2);
    EXPECT_DOUBLE_EQ(field.y(), -field.boxHeight() / 2);
    const rt::TextFormat f = field.formatAt(0);
    EXPECT_EQ(*f.font, "Font3");
    EXPECT_EQ(*f.size, 50);
    EXPECT_TRUE(*f.bold);
    EXPECT_EQ(*f.color, 0xD62575u);
    ASSERT_EQ(field.filters().size(), 1U);
    // The line colour is carried by the glow, which is why later tests read it from filters()[0].
    EXPECT_EQ(field.filters()[0], (rt::GlowFilter{0xFFFFFF, 1, 10, 10, 10, 1}));
    EXPECT_FALSE(field.mouseEnabled());
    EXPECT_FALSE(field.selectable());

    // Twenty characters, more than the fifteen the entry panel takes: that limit belongs to the
    // panel, and addTxt does not cut.
    const std::string title = "一二三四五六七八九十一二三四五六七八九十";
    main.addTxt(title);
    EXPECT_EQ(c.text(), title);
}

TEST_F(CaptionTest, PinchZoomStaysBetweenOneAndFiveAndTheNextCaptionKeepsItsZoomAndTurn)
{
    struct Case {
        const char* name;
        std::vector<double> pinches;
        double scale;
    };
    // The limits apply after each pinch, not to the product. In the last case 3 gives 3, the
    // second 3 stops at 5, and 0.5 gives 2.5; limiting only at the end would give 4.5. The checks
    // after the loop start from this 2.5, so that case has to stay last.
    const Case cases[] = {
        {"far out", {10}, 5},
        {"out, then far in", {10, 0.01}, 1},
        {"in from the start", {0.5}, 1},
        {"two steps", {1.5, 1.5}, 2.25},
        {"out past five, then in", {3, 3, 0.5}, 2.5},
    };
    UIMain& main = mainScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zoom carries over from the previous case, so it is set back to 1 by hand. The second
        // addTxt then places the caption for the reset size, since its y depends on its height.
        main.addTxt("字幕");
        caption().setScaleX(1);
        caption().setScaleY(1);
        main.addTxt("字幕");
        for (double s : c.pinches)
            pinchCaption(s);
        EXPECT_DOUBLE_EQ(caption().scaleX(), c.scale);
        EXPECT_DOUBLE_EQ(caption().scaleY(), c.scale);
    }

    const rt::Point centre = centreOf(caption());
    driver.stage->handleGestureRotate(30, centre.x, centre.y);
    EXPECT_EQ(caption().rotation(), 30);
    // A gesture whose centre is off the caption is not the caption's.
    driver.stage->handleGestureZoom(0.5, 0.5, 320, 600);
    driver.stage->handleGestureRotate(30, 320, 600);
    EXPECT_DOUBLE_EQ(caption().scaleX(), 2.5);
    EXPECT_EQ(caption().rotation(), 30);

    main.addTxt("下一个");
    // The new text takes the old zoom and turn but not the old place: it goes back to the top,
    // with y worked out from the zoomed and turned height.
    EXPECT_DOUBLE_EQ(caption().scaleX(), 2.5);
    EXPECT_EQ(caption().rotation(), 30);
    EXPECT_EQ(caption().x(), 320);
    EXPECT_DOUBLE_EQ(caption().y(), 10 + caption().height());
    // 2.5 * 0.9 = 2.25 shows that the gesture goes on from the kept zoom. Starting over from 1
    // would have ended at the lower limit, 1.
    pinchCaption(0.9);
    EXPECT_DOUBLE_EQ(caption().scaleX(), 2.25);
}

// The frame follows from two choices: 1 and 2 are "w" and "m" on first use, 3 and 4 the same for a
// known user.
TEST_F(CaptionTest, TheFirstCaptionThatIsNotEmptyShowsTheHintOfTheSexAndOfTheFirstUseOnce)
{
    struct Case {
        const char* sex;
        bool firstUse;
        int frame;
    };
    for (const Case& c : {Case{"w", true, 1}, Case{"m", true, 2}, Case{"w", false, 3}, Case{"m", false, 4}}) {
        SCOPED_TRACE(std::string(c.sex) + (c.firstUse ? " new" : " known"));
        // The hint comes once per screen, so each case needs a new one; the sex is set before the
        // screen is built and themed.
        MainView::reset();
        App::sex = c.sex;
        setRecord(false);
        UIMain& main = mainScreen();
        // An empty caption neither shows the hint nor uses up its one showing.
        main.addTxt("");
        EXPECT_FALSE(hint());
        // Read when the caption is set, not when the screen was made.
        (*DataBaseOperator::recordDatas)[0]["firstUse"] = c.firstUse;
        main.addTxt("你好");
        ASSERT_TRUE(hint());
        EXPECT_EQ(hint()->currentFrame(), c.frame);
        EXPECT_EQ(hint()->x(), caption().x());
        EXPECT_EQ(hint()->y(), caption().y());
        // The hint lies at the caption's position but outside the caption's layer, and it takes no
        // mouse input itself.
        EXPECT_NE(hint()->parent(), main.textSp.get());
        EXPECT_FALSE(hint()->mouseEnabled());
        main.deleteTxt();
        EXPECT_FALSE(hint());
        // Deleting the caption took the hint away, and a further caption does not bring it back.
        main.addTxt("再来");
        EXPECT_FALSE(hint());
    }
}

TEST_F(CaptionTest, APressOnTheCaptionOpensTheTextTabTakesTheHintAwayAndDragsItUntilTheRelease)
{
    UIMain& main = mainScreen();
    // Starting on another tab makes the switch to the text tab visible.
    main.shop().showShop(UIShopLabelContainer::HAIR);
    main.addTxt("拖我");
    ASSERT_TRUE(hint());
    const rt::Point p = centreOf(caption());
    const double x = caption().x();
    const double y = caption().y();
    driver.press(p.x, p.y);
    EXPECT_EQ(main.shop().labelType(), UIShopLabelContainer::TEXT);
    EXPECT_TRUE(main.shop().textEditor());
    EXPECT_FALSE(hint());
    // The caption keeps its distance to the finger instead of jumping its middle under it, so it
    // moves by exactly the pointer's 50 and 100.
    driver.move(p.x + 50, p.y + 100);
    EXPECT_DOUBLE_EQ(caption().x(), x + 50);
    EXPECT_DOUBLE_EQ(caption().y(), y + 100);
    // Let go anywhere, here over the shop.
    driver.release(100, 900);
    // The release counts as a last move: the caption ends at its old x plus the pointer's way from
    // p.x to 100. The move after it must change nothing.
    EXPECT_DOUBLE_EQ(caption().x(), 100 - p.x + x);
    driver.move(10, 10);
    EXPECT_DOUBLE_EQ(caption().x(), 100 - p.x + x);
}

TEST_F(CaptionTest, DirectionChosenWithoutTextShowsTheNextCaptionDownwardsPlacedByItsFullHeight)
{
    UIMain& main = mainScreen();
    main.shop().showShop(UIShopLabelContainer::TEXT);
    // A drag of the knob by its own width flips the switch. The choice goes into the static
    // UITextEditor::direct, so it holds although there is no caption text yet.
    UIToggleSwitch& toggle = editor().directionSwitch();
    const rt::Point knob = centreOf(toggle.knob());
    driver.press(knob.x, knob.y);
    driver.move(knob.x + toggle.knobWidth(), knob.y);
    driver.release(knob.x + toggle.knobWidth(), knob.y);
    EXPECT_EQ(UITextEditor::direct, UITextEditor::VERTICAL);
    EXPECT_EQ(caption().text(), "");

    main.addTxt("你好世界");
    const rt::TextField& field = caption().field();
    EXPECT_TRUE(field.wordWrap());
    // The box is as wide as the font size, 50, so wrapping puts one character on a line. Four
    // characters therefore stand more than 200 high.
    EXPECT_EQ(field.boxWidth(), 50);
    EXPECT_DOUBLE_EQ(caption().width(), 50);
    EXPECT_GT(caption().height(), 4 * 50);
    EXPECT_DOUBLE_EQ(caption().y(), 10 + caption().height());
    EXPECT_DOUBLE_EQ(field.y(), -field.boxHeight() / 2);

    // Back to one line: laid out again at once, about the same centre.
    const rt::Point k = centreOf(toggle.knob());
    driver.press(k.x, k.y);
    driver.move(k.x - toggle.knobWidth(), k.y);
    driver.release(k.x - toggle.knobWidth(), k.y);
    EXPECT_EQ(UITextEditor::direct, UITextEditor::HORIZONTAL);
    EXPECT_FALSE(field.wordWrap());
    EXPECT_GT(field.boxWidth(), 4 * 50);
    EXPECT_LT(caption().height(), 100);
    EXPECT_DOUBLE_EQ(field.x(), -field.boxWidth() / 2);
}

TEST_F(CaptionTest, PickerSwatchesHoldExactlyTheTableInRowsOfFourCentredInTheDesignArea)
{
    // Left to right, top to bottom.
    const std::array<std::uint32_t, 32> table = {
        0xFFFFFF, 0xEF3300, 0x660066, 0x00CCFF, 0x99999B, 0xCC0000, 0x9900CC, 0x00CC89,
        0x000000, 0xCC0033, 0x3300FF, 0x33FF00, 0xFFCC00, 0xFF0066, 0x000066, 0x339900,
        0xFF9900, 0xEF00CC, 0x0000CC, 0xFFCC99, 0x663300, 0x663399, 0x333399, 0x003399,
        0x33CCCC, 0xFFCCFF, 0xCCFFCC, 0x3399FF, 0xCCFFFF, 0xFFFF66, 0xD62575, 0x159BC8,
    };
    UIMain& main = mainScreen();
    main.addTxt("颜色");
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        main.changeTxtColor(1);
        ASSERT_TRUE(picker());
        const rt::Rect grid = picker()->grid().getBounds(nullptr);
        // Swatches are 80 wide with gaps of 10: four columns take 4 * 90 - 10 = 350 and eight rows
        // 8 * 90 - 10 = 710. Centred in 640 by 960 that gives (640 - 350) / 2 = 145 and (960 -
        // 710) / 2 = 125.
        EXPECT_EQ(grid, (rt::Rect{145, 125, 350, 710}));
        // Hits the middle of swatch i. For i = 6 that is column 2, row 1, counted from 0: x = 145
        // + 180 + 40 = 365, y = 125 + 90 + 40 = 255, which must give 0x9900CC.
        tap(145 + static_cast<double>(i % 4) * 90 + 40, 125 + static_cast<double>(i / 4) * 90 + 40);
        EXPECT_FALSE(picker());
        EXPECT_EQ(caption().fillColor(), table[i]);
        EXPECT_EQ(*caption().field().formatAt(0).color, table[i]);
    }
    // Between two swatches, as anywhere off them, the backdrop takes the tap: the picker goes, nothing changes.
    for (const rt::Point p : {rt::Point{145 + 85, 125 + 40}, rt::Point{20, 20}}) {
        // The first point has x = 230, inside the gap from 225 to 235 between the first two
        // columns. The colour must remain the last one picked in the loop above.
        main.changeTxtColor(1);
        tap(p.x, p.y);
        EXPECT_FALSE(picker());
        EXPECT_EQ(caption().fillColor(), table.back());
    }
}

TEST_F(CaptionTest, AColourChosenWithoutACaptionServesTheNextOneUntilASexChangeTakesTheThemeAgain)
{
    UIMain& main = mainScreen();
    main.shop().showShop(UIShopLabelContainer::TEXT);
    tapOn(editorPart("colorBtn1"));
    ASSERT_TRUE(picker());
    tap(185, 345);  // row 3, column 1: black
    tapOn(editorPart("colorBtn2"));
    tap(365, 345);  // row 3, column 3: 0x3300FF
    // With no caption to colour, the choices wait in these static fields, from which the next
    // caption and the next editor take them.
    EXPECT_EQ(UITextEditor::fillColor, 0x000000u);
    EXPECT_EQ(UITextEditor::lineColor, 0x3300FFu);

    main.addTxt("下一个");
    EXPECT_EQ(*caption().field().formatAt(0).color, 0x000000u);
    EXPECT_EQ(caption().field().filters()[0].color, 0x3300FFu);
    // A new editor's swatches show the same colours.
    main.shop().showShop(UIShopLabelContainer::TEXT);
    EXPECT_EQ(swatchColour(editor().fillSwatch()), 0xFF000000u);
    EXPECT_EQ(swatchColour(editor().lineSwatch()), 0xFF3300FFu);

    App::sex = "m";
    // Changing the theme also empties the caption and overwrites both chosen colours, in the
    // caption and in the editor's static fields alike.
    main.changeUI();
    EXPECT_EQ(caption().text(), "");
    EXPECT_EQ(caption().fillColor(), 0x159BC8u);
    EXPECT_EQ(caption().lineColor(), 0xFFFFFFu);
    EXPECT_EQ(UITextEditor::fillColor, 0x159BC8u);
    EXPECT_EQ(UITextEditor::lineColor, 0xFFFFFFu);
    main.addTxt("男");
    EXPECT_EQ(*caption().field().formatAt(0).color, 0x159BC8u);
}

TEST_F(CaptionTest, EditorShowsTheHintOrTheTextAndItsDeleteEmptiesTheCaption)
{
    UIMain& main = mainScreen();
    main.shop().showShop(UIShopLabelContainer::TEXT);
    // The hint is ordinary text in the same field, told apart by its grey; real text is black. The
    // field takes no mouse input, since typing happens in the entry panel.
    EXPECT_EQ(editor().input().text(), "请输入文字内容...");
    EXPECT_EQ(editor().input().textColor(), 0xCCCCCCu);
    EXPECT_FALSE(editor().input().mouseEnabled());

    // An empty commit leaves the caption as it was.
    main.addTxt("留着");
    // Recording starts after the caption is set, so just the editor's own commits are heard.
    EventRecorder events(editor(), {"txtChange"});
    editor().setTxt("");
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(caption().text(), "留着");

    editor().setTxt("新的");
    EXPECT_EQ(events.take(), (std::vector<std::string>{"txtChange"}));
    EXPECT_EQ(caption().text(), "新的");
    EXPECT_EQ(main.shop().myWords, "新的");
    main.shop().showShop(UIShopLabelContainer::TEXT);
    EXPECT_EQ(editor().input().text(), "新的");
    EXPECT_EQ(editor().input().textColor(), 0x000000u);

    // The delete button is the way to an empty caption, since committing an empty text does
    // nothing. It clears the field, the caption and the shop's myWords together, and the field
    // stays blank instead of showing the hint.
    tapOn(editorPart("deleteBtn"));
    EXPECT_EQ(editor().input().text(), "");
    EXPECT_EQ(caption().text(), "");
    EXPECT_EQ(main.shop().myWords, "");
}

TEST_F(CaptionTest, EntryPanelTakesFifteenCharactersKeepsTypedTextOnRefocusAndCommitsThroughTheEditor)
{
    UIMain& main = mainScreen();
    main.shop().showShop(UIShopLabelContainer::TEXT);
    tapOn(*editor().art().getChildByName("txtArea"));
    ASSERT_TRUE(panel());
    rt::TextField& field = panel()->field();
    // Focused at once: the hint is gone before the user types.
    EXPECT_EQ(driver.stage->focus(), &field);
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.textColor(), 0x000000u);
    // Centred in the 640 by 960 design area, then shifted 5 to the right and 100 up.
    EXPECT_EQ(panel()->art().x(), (640 - panel()->art().width()) / 2 + 5);
    EXPECT_EQ(panel()->art().y(), (960 - panel()->art().height()) / 2 - 100);

    driver.stage->handleTextInput("ab");
    // A tap on the panel's art takes the focus away; a tap on the field gives it back.
    tap(panel()->art().x() + 20, panel()->art().y() + 30);
    EXPECT_EQ(driver.stage->focus(), nullptr);
    EXPECT_TRUE(panel());
    tapOn(field);
    EXPECT_EQ(driver.stage->focus(), &field);
    EXPECT_EQ(field.text(), "ab");

    // Two characters are there already and fourteen arrive, sixteen in all, so the last one is
    // dropped. The limit counts characters, not UTF-8 bytes, of which these take three each.
    driver.stage->handleTextInput("一二三四五六七八九十一二三四");
    EXPECT_EQ(field.text(), "ab一二三四五六七八九十一二三");
    tapOn(*panel()->art().getChildByName("okBtn1"));
    EXPECT_FALSE(panel());
    EXPECT_EQ(caption().text(), "ab一二三四五六七八九十一二三");
    EXPECT_EQ(main.shop().myWords, caption().text());
    EXPECT_EQ(editor().input().text(), caption().text());

    // Opened again with the text, the caret after it; an emptied field commits nothing.
    main.showTxtEnter();
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->field().text(), caption().text());
    // The caret index counts characters too. Standing at 15, behind the text, it lets fifteen
    // backspaces empty the field.
    EXPECT_EQ(panel()->field().caretIndex(), 15);
    for (int i = 0; i < 15; ++i)
        driver.stage->handleKeyDown(rt::keys::Backspace);
    tapOn(*panel()->art().getChildByName("okBtn1"));
    EXPECT_FALSE(panel());
    EXPECT_EQ(caption().text(), "ab一二三四五六七八九十一二三");

    main.showTxtEnter();
    driver.stage->handleTextInput("x");
    tapOn(*panel()->art().getChildByName("cancelBtn1"));
    EXPECT_FALSE(panel());
    EXPECT_EQ(caption().text(), "ab一二三四五六七八九十一二三");
}

TEST_F(CaptionTest, ACaptionSetWhileTheGuideRunsShowsItsLastPage)
{
    // Set before the main screen is built, so that the guide is running when the caption arrives.
    setRecord(true);
    UIMain& main = mainScreen();
    main.addTxt("你好");
    const auto guide = UIGuidePage::built();
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->stage(), driver.stage.get());
    EXPECT_EQ(guide->page(), 6);
}

}  // namespace
}  // namespace tovira::testing
