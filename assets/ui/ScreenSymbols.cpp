// Symbols of the splash, the first-run guide, the login screen, the sex toggle and the
// personal-centre pages.
#include "assets/ui/InterfaceArt.h"
#include "assets/ui/Widgets.h"

#include <cmath>
#include <numbers>
#include <string>

namespace tovira::assets {

namespace {

// Builds the full-page splash and the two separate pieces of lettering. The numbers given to
// beginSymbol match the canvases: (640, 960) is the middle of 1280 x 1920, while 280 and 300 are
// half the widths of the title and the address line. Change them together.
void splash(SymbolLibrary& lib)
{
    lib.beginSymbol("StartPage", 640, 960);
    lib.beginFrame();
    {
        ArtCanvas art(1280, 1920);
        drawBackdrop(art, Rgb::hex(0xFCD6E7), Rgb::hex(0xBFEFF0), 3);
        // A soft spotlight behind the two mascots, below the loading clip in the centre.
        cairo_pattern_t* glow = cairo_pattern_create_radial(640, 1150, 10, 640, 1150, 330);
        // White fades from 0.8 to nothing at radius 330. Beyond the last stop cairo goes on with
        // that clear colour, so painting the whole canvas leaves the rest of the backdrop as it
        // was.
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
        cairo_set_source(art.cr(), glow);
        cairo_paint(art.cr());
        // The context holds its own reference to the pattern while it is the source; this gives up
        // the one from creation.
        cairo_pattern_destroy(glow);
        // A soft ground shadow under their feet.
        art.roundRect(470, 1290, 350, 22, 11);
        art.shadow(18, 0, 0, 0.18, Rgb::hex(0x5A3D6E));
        // Just the shadow of this shape is wanted. Without dropping the path, the outline could
        // run into whatever is drawn next.
        cairo_new_path(art.cr());
        drawMascot(art, 555, 1120, 92, kFemale, true);
        drawMascot(art, 735, 1135, 92, kMale, false);
        lib.addBitmap(art);
    }

    lib.beginSymbol("StartTitle", 280, 0);
    lib.beginFrame();
    {
        ArtCanvas art(560, 320);
        art.text("Tovira", 0, 96, 560, 130, { .size = 104, .colour = kFemale.accent, .family = "Liberation Sans",
            .outline = 7, .outlineColour = kWhite });
        art.text("做自己的3D表情", 0, 222, 560, 56, { .size = 36, .colour = kMale.accent.darker(0.1), .outline = 4 });
        drawPictogram(art.cr(), Pictogram::Sparkle, 498, 104, 44, kSunny);
        drawPictogram(art.cr(), Pictogram::Sparkle, 58, 200, 30, kSunny);
        lib.addBitmap(art);
    }

    lib.beginSymbol("StartUrl", 300, 0);
    lib.beginFrame();
    {
        ArtCanvas art(600, 44);
        art.pill(90, 2, 420, 40);
        art.fill(kWhite, 0.6);
        art.text("Tovira · 秀出你的3D表情", 90, 2, 420, 40, { .size = 20, .colour = kMuted });
        lib.addBitmap(art);
    }
}

// Builds the welcome text, the two choice buttons with the symbol that joins them, and the speech
// bubble with a mascot.
void guide(SymbolLibrary& lib)
{
    lib.beginSymbol("GuidePage1Txt", 280, 0);
    lib.beginFrame();
    {
        ArtCanvas art(560, 170);
        art.text("欢迎来到Tovira", 0, 10, 560, 70, { .size = 46, .colour = kFemale.accent, .outline = 5 });
        art.text("先告诉我们，你是男生还是女生？", 0, 88, 560, 50, { .size = 28, .colour = kInk, .outline = 3 });
        lib.addBitmap(art);
    }

    const std::pair<const char*, Theme> sexes[] = { { "GuideSexBtnW", kFemale }, { "GuideSexBtnM", kMale } };
    // Binding by reference matters: the comparisons with &sexes[0].second below tell the first
    // entry from the second by address, and a copied pair would match neither.
    for (const auto& [name, t] : sexes) {
        lib.beginSymbol(name, 0, 0);
        lib.beginFrame();
        ArtCanvas art(240, 320);
        drawCard(art, 8, 6, 224, 300, 32, kWhite, 0.28);
        cairo_save(art.cr());
        art.roundRect(8, 6, 224, 300, 32);
        // The circle of radius 120 around (120, 120) reaches past the card, whose edges start at
        // (8, 6). The clip trims it to the rounded outline, and the restore lifts the clip before
        // the mascot is drawn.
        cairo_clip(art.cr());
        art.circle(120, 120, 120);
        art.fill(t.page);
        cairo_restore(art.cr());
        drawMascot(art, 120, 120, 58, t, &t == &sexes[0].second);
        drawButtonFace(art, 36, 236, 168, 54, 27, t.accent);
        art.text(&t == &sexes[0].second ? "女生" : "男生", 36, 236, 168, 52, { .size = 28, .colour = kWhite });
        drawPictogram(art.cr(), &t == &sexes[0].second ? Pictogram::Female : Pictogram::Male, 206, 34, 30, t.accent);
        lib.addBitmap(art);
    }
    lib.beginSymbol("GuideSexBtns", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(520, 320);
        // The disc sits at x = 260, the middle of the gap between the first button, 240 wide at 0,
        // and the second at 280. With radius 22 it laps 2 units over each.
        art.circle(260, 160, 22);
        art.shadow(8, 0, 2, 0.2);
        art.fill(kWhite);
        art.text("或", 238, 138, 44, 44, { .size = 20, .colour = kMuted });
        lib.addBitmap(art);
        lib.addChild("wBtn", "GuideSexBtnW", 0, 0);
        lib.addChild("mBtn", "GuideSexBtnM", 280, 0);
    }

    lib.beginSymbol("GuideMan", 0, 0);
    // One frame for each theme, in the order of kThemes, so that order also fixes the frame
    // numbers.
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(320, 420);
        cairo_t* cr = art.cr();
        art.roundRect(8, 6, 304, 222, 28);
        // The tail starts at y = 226, just inside the bubble's lower edge at 228, so fill and
        // bubble meet without a gap.
        cairo_move_to(cr, 196, 226);
        cairo_line_to(cr, 236, 270);
        cairo_line_to(cr, 244, 226);
        cairo_close_path(cr);
        art.shadow(14, 0, 5, 0.25);
        // The outline has to outlast the fill, since the stroke after it draws the same path.
        art.fill(kWhite, 1, true);
        art.stroke(t.accent, 3, 0.5);
        drawMascot(art, 214, 322, 50, t, true);
        lib.addBitmap(art);
        lib.addText({ .name = "txt", .x = 26, .y = 20, .w = 268, .h = 194, .font = "Arial", .size = 26, .colour = 0x000000,
            .multiline = true });
    }
}

void sexToggle(SymbolLibrary& lib)
{
    const std::pair<const char*, Theme> buttons[] = { { "BtnMale", kMale }, { "BtnFemale", kFemale } };
    for (const auto& [name, t] : buttons) {
        // Going through std::string compares the text; comparing the two char pointers directly
        // would compare addresses.
        const Pictogram p = std::string(name) == "BtnMale" ? Pictogram::Male : Pictogram::Female;
        lib.beginSymbol(name, 0, 0);
        // Frame 1: behind (the sex not chosen), frame 2: in front.
        for (int front = 0; front < 2; ++front) {
            lib.beginFrame();
            ArtCanvas art(80, 80);
            if (front) {
                drawRoundButton(art, 40, 38, 34, t.accent);
                drawPictogram(art.cr(), p, 40, 38, 40, kWhite);
            } else {
                drawRoundButton(art, 40, 38, 30, t.accent.lighter(0.5), false);
                drawPictogram(art.cr(), p, 40, 38, 34, kWhite, 0.9);
            }
            lib.addBitmap(art);
            // The hit circle has its centre at (40, 38), like the faces, and radius 36 in both
            // frames. The area that reacts stays the same though the face behind has radius 30 and
            // the one in front 34.
            lib.addHit(HitShape::Circle, 4, 2, 72, 72);
        }
    }
}

// Splits the login button in two: LoginPanelBtn carries the caption and hit area, while each panel
// frame paints the face in its theme's accent. One button symbol therefore serves every theme.
void login(SymbolLibrary& lib)
{
    lib.beginSymbol("LoginPanelBtn", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(300, 80);
        art.text("登  录", 0, 0, 300, 76, { .size = 32, .colour = kWhite });
        lib.addBitmap(art);
        lib.addHit(HitShape::Rect, 0, 0, 300, 80);
    }
    lib.beginSymbol("LoginPanel", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(600, 420);
        drawCard(art, 8, 6, 584, 404, 32, kWhite, 0.3);
        drawPictogram(art.cr(), Pictogram::Head, 212, 50, 34, t.accent);
        art.text("账号登录", 0, 22, 600, 56, { .size = 32, .colour = t.accent });
        drawPictogram(art.cr(), Pictogram::Sparkle, 392, 40, 22, kSunny);
        // The app lays its two fields over these wells at (121, 105) and (121, 190), 414 x 44.
        art.text("账号", 18, 97, 90, 60, { .size = 26, .colour = kInk, .align = Align::Right });
        art.text("密码", 18, 182, 90, 60, { .size = 26, .colour = kInk, .align = Align::Right });
        // Each well leaves a margin of 9 at the sides and 8 above and below its field: 112 + 9 =
        // 121 and 97 + 8 = 105. Moving a well means moving the app's field too.
        drawField(art, 112, 97, 432, 60, 16);
        drawField(art, 112, 182, 432, 60, 16);
        art.text("使用邮箱或手机号登录", 112, 248, 432, 36, { .size = 19, .colour = kMuted, .bold = false, .align = Align::Left });
        drawButtonFace(art, 150, 300, 300, 76, 38, t.accent);
        lib.addBitmap(art);
        // Must keep the position of the face drawn at (150, 300), or the caption and hit area
        // drift off it.
        lib.addChild("loginBtn", "LoginPanelBtn", 150, 300);
    }
}

// One page of the help: a large picture, two small badges, and its texts, which point to string
// literals and need no freeing.
struct HelpPage {
    Pictogram big;
    Pictogram left, right;
    const char* title;
    const char* body;
};

void help(SymbolLibrary& lib)
{
    static constexpr HelpPage pages[] = {
        { Pictogram::Suit, Pictogram::Hair, Pictogram::Shoes, "百变换装",
            "点一点形象的头、身体、腿和脚，或者下方的分类标签，挑选发型、服装和鞋子，打扮出你的风格。" },
        { Pictogram::Camera, Pictogram::FaceScan, Pictogram::Album, "拍照换脸",
            "点击相机按钮自拍，或从相册选一张正脸照片，把脸对准脸框，就能生成你的专属3D脸。" },
        { Pictogram::Motion, Pictogram::Text, Pictogram::Sparkle, "动作和文字",
            "在动作页选一个喜欢的动作，再到文字页写一句话；拖动文字换位置，双指可以缩放和旋转。" },
        { Pictogram::Gif, Pictogram::Mark, Pictogram::Chat, "生成表情",
            "在表情页点击生成按钮，把当前动作做成GIF表情，保存后就能分享给微信好友和朋友圈。" },
    };
    lib.beginSymbol("HelpMc", 280, 380);
    // The frames run through all four pages of one theme before the next. Counting from zero, a
    // frame is theme * 4 + page, so page 2 of theme 1 is frame 6.
    for (const Theme& t : kThemes) {
        // The 4 is tied to the length of pages and to the " / 4" label; a page added to the table
        // needs both changed.
        for (int i = 0; i < 4; ++i) {
            const HelpPage& page = pages[i];
            lib.beginFrame();
            ArtCanvas art(560, 760);
            cairo_t* cr = art.cr();
            drawCard(art, 12, 10, 536, 736, 40, kWhite, 0.25);
            art.circle(280, 270, 170);
            art.fill(t.page);
            art.circle(280, 270, 124);
            art.fill(kWhite, 0.7);
            drawPictogram(cr, page.big, 280, 270, 150, t.accent);
            drawRoundButton(art, 128, 150, 40, t.accent);
            drawPictogram(cr, page.left, 128, 150, 44, kWhite);
            drawRoundButton(art, 436, 396, 40, kSunny.darker(0.05));
            drawPictogram(cr, page.right, 436, 396, 44, kWhite);
            art.pill(230, 40, 100, 40);
            art.fill(t.accent);
            art.text(std::to_string(i + 1) + " / 4", 230, 40, 100, 40, { .size = 22, .colour = kWhite });
            art.text(page.title, 40, 470, 480, 64, { .size = 40, .colour = t.accent });
            art.text(page.body, 60, 540, 440, 180, { .size = 26, .colour = kInk, .bold = false, .wrap = true });
            lib.addBitmap(art);
        }
    }
}

void personalPages(SymbolLibrary& lib)
{
    lib.beginSymbol("FeedbackText", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(560, 300);
        drawCard(art, 4, 4, 552, 290, 24, kWhite, 0.18);
        // Rules the sheet at y = 62, 112, 162, 212 and 262; the next step, 312, fails the test and
        // would lie below the card.
        for (int y = 62; y < 280; y += 50) {
            cairo_new_path(art.cr());
            cairo_move_to(art.cr(), 28, y);
            cairo_line_to(art.cr(), 532, y);
            art.stroke(kLine, 1.5);
        }
        drawPictogram(art.cr(), Pictogram::Text, 516, 262, 28, kLine.darker(0.1));
        lib.addBitmap(art);
    }

    lib.beginSymbol("FontTitle", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(400, 120);
        art.text("Tovira", 0, 0, 400, 78, { .size = 64, .colour = kFemale.accent, .family = "Liberation Sans",
            .outline = 5, .outlineColour = kWhite });
        art.text("做自己的3D表情", 0, 76, 400, 40, { .size = 26, .colour = kMale.accent, .outline = 3 });
        drawPictogram(art.cr(), Pictogram::Sparkle, 352, 18, 28, kSunny);
        lib.addBitmap(art);
    }
}

}  // namespace

// Adds every group of symbols to the library. Children are named by string and come from the same
// group, added before their parent, so no group here depends on another.
void addScreenSymbols(SymbolLibrary& lib)
{
    splash(lib);
    guide(lib);
    sexToggle(lib);
    login(lib);
    help(lib);
    personalPages(lib);
}

}  // namespace tovira::assets
