/*
 * Exercises text fields from font lookup and measuring, through formats and drawn pixels, to
 * editing by pointer, keyboard and input method. Measuring tests build a stand-alone field and
 * need no stage, while drawing and input tests put the field on the fixture's stage. Input goes to
 * the stage, which passes it to the focused field, so the typing tests give the field focus first.
 * The results are read from the field's text, caret, size and change events, or from the pixels of
 * the 2D layer.
 */
#include "StageFixture.h"

#include "runtime/display/FontSetup.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/TextField.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

using testing::StageFixture;

// The format goes in before the text because new text takes the default format. Auto-sizing makes
// width() and height() follow the text.
std::shared_ptr<TextField> field(std::string text, TextFormat format)
{
    auto t = std::make_shared<TextField>();
    t->setDefaultTextFormat(format);
    t->setAutoSize(AutoSize::Left);
    t->setText(std::move(text));
    return t;
}

TEST(TextFonts, FamiliesResolveThroughTheAppAliases)
{
    struct Case {
        const char* asked;
        const char* resolved;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"黑体", "WenQuanYi Micro Hei"},
        {"微软雅黑", "WenQuanYi Micro Hei"},  // the packaged table's longer CJK list holds without a package too
        {"PingFang SC", "WenQuanYi Micro Hei"},
    };
    // The requested name goes into each failure message, since several rows resolve to the same
    // family.
    for (const Case& c : cases)
        EXPECT_EQ(FontSetup::resolvedFamily(c.asked), c.resolved) << c.asked;
}

TEST(TextMeasure, TextWidthIsTheFontsAdvanceInDesignUnits)
{
    // Liberation Sans keeps Arial's metrics: "M" advances 1706/2048 em, "i" 455/2048.
    struct Case {
        const char* text;
        double size;
        double width;
    };
    // The leading factor is characters times size: "MM" at 40 gives 80 * 1706 / 2048 = 66.64
    // units, and "iiii" at 30 gives 120 * 455 / 2048 = 26.66.
    const Case cases[] = {
        {"M", 40, 40 * 1706.0 / 2048},
        {"MM", 40, 80 * 1706.0 / 2048},
        {"M", 20, 20 * 1706.0 / 2048},
        {"iiii", 30, 120 * 455.0 / 2048},
    };
    for (const Case& c : cases) {
        auto t = field(c.text, {.font = "Arial", .size = c.size});
        EXPECT_NEAR(t->textWidth(), c.width, 0.05) << c.text << " at " << c.size;
    }
}

TEST(TextMeasure, AutoSizeKeepsATwoUnitGutterEachSide)
{
    auto t = field("Hello 你好", {.font = "Arial", .size = 40, .color = 0xFFFFFF});
    EXPECT_GT(t->textWidth(), 100);
    // Exact equality holds because the box is the measured text plus 2 units on each of two
    // opposite sides.
    EXPECT_DOUBLE_EQ(t->width(), t->textWidth() + 4);
    EXPECT_DOUBLE_EQ(t->height(), t->textHeight() + 4);
    const double oneLine = t->textHeight();
    t->setText("Hello\n你好");
    // The two lines hold different scripts, so their heights need not match the mixed line
    // exactly. A fifth of a line is allowed, which still tells two lines from one or three.
    EXPECT_NEAR(t->textHeight(), 2 * oneLine, oneLine * 0.2);
}

TEST(TextMeasure, WordWrapBreaksChineseOneCharacterALineInANarrowBox)
{
    auto t = std::make_shared<TextField>();
    t->setDefaultTextFormat({.font = "黑体", .size = 40});
    t->setWordWrap(true);
    t->setMultiline(true);
    // Less the 4 units of gutter, 46 remain: room for one full-width character of 40 units but not
    // for two, which need 80. The three characters therefore take three lines.
    t->setWidth(50);
    t->setAutoSize(AutoSize::Left);
    t->setText("一二三");
    auto single = field("一", {.font = "黑体", .size = 40});
    EXPECT_NEAR(t->textHeight(), 3 * single->textHeight(), 1);
    EXPECT_DOUBLE_EQ(t->width(), 50) << "wrapping keeps the width";
}

TEST(TextFormats, RangesOverrideTheDefaultFormat)
{
    auto t = field("点击继续[点击继续]", {.font = "Arial", .size = 26, .color = 0x000000});
    // Indices count characters, not UTF-8 bytes: 4 is the opening bracket and 10 is one past the
    // closing one. Index 0 lies before the range and index 5 inside it.
    t->setTextFormat({.color = 0xFF0000}, 4, 10);
    EXPECT_EQ(*t->formatAt(0).color, 0x000000u);
    EXPECT_EQ(*t->formatAt(5).color, 0xFF0000u);
    // The range format sets only a colour, so the size still comes from the default format.
    EXPECT_EQ(*t->formatAt(5).size, 26);
    t->setText("again");
    EXPECT_EQ(*t->formatAt(0).color, 0x000000u) << "new text takes the default format";
}

TEST(TextRender, TextDrawsInItsColourInsideTheGutter)
{
    StageFixture f;
    auto t = field("MMMM", {.font = "Arial", .size = 40, .color = 0x0000FF});
    t->setX(10);
    t->setY(10);
    f.stage->addChild(t);
    f.stage->render();
    int blue = 0;
    // The scan covers the field's box, using design units directly as layer pixels.
    for (int y = 10; y < 10 + int(t->height()); ++y)
        for (int x = 10; x < 10 + int(t->width()); ++x)
            if (f.layerPixel(x, y) == 0xFF0000FFu)
                ++blue;
    EXPECT_GT(blue, 100);
    // The field starts at (10, 10), so this pixel is one unit in, within the 2-unit gutter. Zero
    // means fully transparent.
    EXPECT_EQ(f.layerPixel(11, 11), 0u) << "the gutter stays empty";
}

TEST(TextRender, AGlowDrawsTheGlowColourAroundTheText)
{
    StageFixture f;
    auto t = field("I", {.font = "Arial", .size = 50, .color = 0xFFFFFF, .bold = true});
    t->setX(100);
    t->setY(100);
    // Filters are set before rendering, and the text is white so that red pixels can only come
    // from the glow.
    t->setFilters({GlowFilter{0xFF0000, 1, 10, 10, 10, 1}});
    f.stage->addChild(t);
    f.stage->render();
    // Just left of the stem, outside the glyph, the glow is solid red.
    int red = 0;
    // The scan runs along the row at half the field's height and starts 5 pixels left of its box,
    // since the glow reaches beyond the field.
    for (int x = 95; x < 100 + int(t->width()); ++x) {
        const std::uint32_t p = f.layerPixel(x, 100 + int(t->height() / 2));
        // The pixel must be opaque and strongly red. White glyph pixels fail on the last test
        // because their green is 255.
        if ((p >> 24) == 255 && ((p >> 16) & 255) > 200 && (p & 0xFFFF) < 0x3030)
            ++red;
    }
    EXPECT_GT(red, 4);
}

// A stage with one single-line input field covering x 100 to 400 and y 100 to 146. It records each
// request to start or stop text input and counts change events.
struct InputFixture : StageFixture {
    std::shared_ptr<TextField> input = std::make_shared<TextField>();
    std::vector<bool> wanted;
    int changes = 0;
    // Declared last, so they are destroyed first, while the list and counter their callbacks write
    // to still exist.
    ScopedConnection c1, c2;

    InputFixture()
    {
        input->setType(TextFieldType::Input);
        input->setDefaultTextFormat({.font = "Arial", .size = 30});
        input->setWidth(300);
        input->setHeight(46);
        input->setX(100);
        input->setY(100);
        stage->addChild(input);
        c1 = stage->textInputWanted.connect([this](bool on) { wanted.push_back(on); });
        c2 = input->on("change", [this](Event&) { ++changes; });
    }
};

TEST(TextInput, APressFocusesTheFieldAndATapElsewhereClearsIt)
{
    InputFixture f;
    int focusIn = 0;
    f.input->on("focusIn", [&](Event&) { ++focusIn; });
    f.tap(150, 120);
    EXPECT_EQ(f.stage->focus(), f.input.get());
    EXPECT_EQ(focusIn, 1);
    f.tap(500, 800);
    EXPECT_EQ(f.stage->focus(), nullptr);
    // One request on gaining focus and one on losing it; a repeated signal would fail here too.
    EXPECT_EQ(f.wanted, (std::vector<bool>{true, false}));
}

TEST(TextInput, TypingStopsAtMaxCharsCountingCodePoints)
{
    struct Case {
        int maxChars;
        std::vector<std::string> typed;
        std::string expected;
        int changes;
    };
    // A limit of 0 means none. With a limit of 3, two characters leave room for one more, so the
    // second typing adds only its first. Typing into a full field changes nothing and sends no
    // change event, hence 1 in the third row.
    const std::vector<Case> cases = {
        {0, {"ab", "c"}, "abc", 2},
        {3, {"你好", "世界"}, "你好世", 2},  // the second typing is cut to the room left
        {2, {"你好", "x"}, "你好", 1},
        {4, {"a\nb"}, "ab", 1},  // a single-line field drops line breaks
    };
    for (const Case& c : cases) {
        InputFixture f;
        f.input->setMaxChars(c.maxChars);
        f.stage->setFocus(f.input.get());
        for (const std::string& s : c.typed)
            f.stage->handleTextInput(s);
        EXPECT_EQ(f.input->text(), c.expected);
        // With no limit the comparison would fail, as 3 characters exceed 0.
        if (c.maxChars > 0) {
            EXPECT_LE(f.input->length(), c.maxChars);
        }
        EXPECT_EQ(f.changes, c.changes) << c.expected;
    }
}

TEST(TextInput, EditingKeysWorkAtTheCaret)
{
    InputFixture f;
    f.stage->setFocus(f.input.get());
    f.stage->handleTextInput("abc");
    // Left moves the caret between "b" and "c", so Backspace removes the "b" before it and leaves
    // the caret at 1. The next character goes in there, and Delete then removes the "c" after the
    // caret.
    f.stage->handleKeyDown(keys::Left);
    f.stage->handleKeyDown(keys::Backspace);
    EXPECT_EQ(f.input->text(), "ac");
    EXPECT_EQ(f.input->caretIndex(), 1);
    f.stage->handleTextInput("你");
    EXPECT_EQ(f.input->text(), "a你c");
    f.stage->handleKeyDown(keys::Delete);
    EXPECT_EQ(f.input->text(), "a你");
    // Equal ends select nothing and just place the caret. The length is 2 although the text takes
    // 4 bytes.
    f.input->setSelection(f.input->length(), f.input->length());
    EXPECT_EQ(f.input->caretIndex(), 2);
}

TEST(TextInput, APressPutsTheCaretAtTheNearestCharacter)
{
    struct Case {
        TextAlign align;
        int expected;
    };
    for (const Case& c : {Case{TextAlign::Left, 2}, Case{TextAlign::Center, 2}, Case{TextAlign::Right, 2}}) {
        InputFixture f;
        f.input->setDefaultTextFormat({.font = "Arial", .size = 30, .align = c.align});
        f.input->setText("MMMM");
        const double textW = f.input->textWidth();
        // Where the text starts inside the field. The four letters are about 100 wide in 296
        // usable units, so this is 2, about 100 or about 198.
        const double left = c.align == TextAlign::Left     ? 2
                            : c.align == TextAlign::Center ? 2 + (300 - 4 - textW) / 2
                                                           : 2 + (300 - 4 - textW);
        // The tap lands one unit right of the middle of four equal letters. The boundary after the
        // second is the nearest by far, so the caret is 2 for each alignment.
        f.tap(100 + left + textW / 2 + 1, 120);
        EXPECT_EQ(f.input->caretIndex(), c.expected) << static_cast<int>(c.align);
    }
}

TEST(TextInput, AnImeCompositionShowsAtTheCaretUntilTheTextArrives)
{
    InputFixture f;
    f.input->setAutoSize(AutoSize::Left);
    f.stage->setFocus(f.input.get());
    f.stage->handleTextInput("ab");
    const double before = f.input->textWidth();
    f.stage->handleTextComposition("ni");
    EXPECT_EQ(f.input->text(), "ab") << "composition is not text yet";
    EXPECT_GT(f.input->textWidth(), before) << "but it is shown";
    EXPECT_EQ(f.changes, 1);
    // The empty composition takes the provisional letters away before the final character arrives
    // as ordinary text. Only that arrival counts as a change.
    f.stage->handleTextComposition("");
    f.stage->handleTextInput("你");
    EXPECT_EQ(f.input->text(), "ab你");
    EXPECT_EQ(f.changes, 2);
}

TEST(TextInput, APasswordFieldShowsMasksButKeepsTheText)
{
    InputFixture f;
    f.input->setDisplayAsPassword(true);
    f.input->setAutoSize(AutoSize::Left);
    f.input->setText("密码pw");
    // Four characters give four masks, though the UTF-8 text is 8 bytes long. Font and size must
    // match the field's for the widths to agree.
    auto stars = field("****", {.font = "Arial", .size = 30});
    EXPECT_EQ(f.input->text(), "密码pw");
    EXPECT_NEAR(f.input->textWidth(), stars->textWidth(), 1e-6);
}

TEST(TextInput, APasswordFieldMasksItsCompositionTooOneMaskPerCharacter)
{
    InputFixture f;
    f.input->setDisplayAsPassword(true);
    f.input->setAutoSize(AutoSize::Left);
    f.stage->setFocus(f.input.get());
    f.stage->handleTextInput("pw");
    f.stage->handleTextComposition("密ma");
    // Two typed characters plus three being composed make five masks.
    auto stars = field("*****", {.font = "Arial", .size = 30});
    EXPECT_NEAR(f.input->textWidth(), stars->textWidth(), 1e-6);
    EXPECT_EQ(f.input->text(), "pw");
}

TEST(TextInput, TheFocusedFieldsScreenRectIsKnownWhenTextInputIsWanted)
{
    InputFixture f;
    // The design size is 640 x 960. The scale is 720 / 640 = 1.125, the screen is then 1440 /
    // 1.125 = 1280 units tall, and the spare 320 are split above and below.
    f.stage->setScreenSize(720, 1440);  // scale 1.125, 160 units of margin above
    std::vector<std::optional<Rect>> seen;
    // The rectangle is read inside the callback, so focus must already have changed when the
    // signal fires: present on gaining focus, absent on losing it.
    auto c = f.stage->textInputWanted.connect([&](bool) { seen.push_back(f.stage->focusScreenRect()); });
    EXPECT_FALSE(f.stage->focusScreenRect());
    f.stage->setFocus(f.input.get());
    f.stage->setFocus(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[0]);
    EXPECT_NEAR(seen[0]->x, 100 * 1.125, 1e-9);
    EXPECT_NEAR(seen[0]->y, (100 + 160) * 1.125, 1e-9);
    EXPECT_NEAR(seen[0]->width, 300 * 1.125, 1e-9);
    EXPECT_NEAR(seen[0]->height, 46 * 1.125, 1e-9);
    EXPECT_FALSE(seen[1]);
}

TEST(TextInput, ProgrammaticTextIsNotAUserEdit)
{
    InputFixture f;
    f.input->setMaxChars(2);
    // The limit applies to typing only; text set by code is kept whole and sends no change event.
    f.input->setText("longer than two");
    EXPECT_EQ(f.input->text(), "longer than two");
    EXPECT_EQ(f.changes, 0);
}

}  // namespace
}  // namespace rt
