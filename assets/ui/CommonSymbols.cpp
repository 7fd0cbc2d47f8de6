// Symbols shared by many screens: the backdrop, loaders, the icon button, the message box,
// the input line, the slider panel, the drag switches and the account-screen frame.
#include "assets/ui/InterfaceArt.h"
#include "assets/ui/Widgets.h"

#include <cmath>
#include <numbers>

namespace tovira::assets {

namespace {

constexpr double kPi = std::numbers::pi;

// The position given to beginSymbol, (640, 960), is the middle of the 1280 x 1920 canvas. The two
// belong together: a change of canvas size has to halve into the new position.
void personalBack(SymbolLibrary& lib)
{
    lib.beginSymbol("PersonalBack", 640, 960);
    lib.beginFrame();
    ArtCanvas art(1280, 1920);
    drawBackdrop(art, Rgb::hex(0xFDE3EF), Rgb::hex(0xD9F4F5), 7);
    lib.addBitmap(art);
}

// Draws one frame per position of the leading dot. Each frame holds all eight dots on a ring of
// radius 13, and only their size and opacity change, so the bright dot seems to run round while
// the ring stands still.
void miniLoading(SymbolLibrary& lib)
{
    constexpr int frames = 8;
    lib.beginSymbol("MiniLoading", 20, 20, 12);
    for (int f = 0; f < frames; ++f) {
        lib.beginFrame();
        ArtCanvas art(40, 40);
        for (int i = 0; i < frames; ++i) {
            // Dot 0 sits at the top, and because y grows downwards the following dots go
            // clockwise: i = 2 gives angle 0, the right-hand side.
            const double a = -kPi / 2 + i * 2 * kPi / frames;
            // Adding frames before the remainder keeps it from going negative when i is greater
            // than f. In frame 0, dot 7 gives (0 - 7 + 8) % 8 = 1, just behind the leader, and dot
            // 1 gives 7, the oldest, drawn with radius 2.26 and opacity 0.23.
            const int age = (f - i + frames) % frames;  // 0 = the leading dot
            art.circle(20 + 13 * std::cos(a), 20 + 13 * std::sin(a), 3.8 - age * 0.22);
            art.fill(Rgb::hex(0x8A7FA8), 1.0 - age * 0.11);
        }
        lib.addBitmap(art);
    }
}

// Turns the comet by 30 degrees per frame, so twelve frames make one full turn and the last frame
// leads back into the first without a jump.
void loadingMc(SymbolLibrary& lib)
{
    constexpr int frames = 12;
    lib.beginSymbol("LoadingMc", 80, 80, 15);
    for (int f = 0; f < frames; ++f) {
        lib.beginFrame();
        ArtCanvas art(160, 160);
        drawCard(art, 12, 10, 136, 136, 34, kWhite, 0.3);
        art.circle(80, 78, 46);
        art.stroke(kLine, 9);
        // A comet of segments shading from the female to the male colour.
        constexpr int segments = 24;
        const double start = -kPi / 2 + f * 2 * kPi / frames;
        for (int s = 0; s < segments; ++s) {
            const double t = s / double(segments - 1);
            const double a0 = start + t * kPi * 1.4;
            cairo_new_path(art.cr());
            // Segments start 1.4 pi / 23 (about 0.191) apart but are only 1.4 pi / 24 (about
            // 0.183) long. The extra 0.02 radians makes neighbours overlap, where otherwise thin
            // gaps would show between them. The last segment, at t = 1, is the opaque head.
            cairo_arc(art.cr(), 80, 78, 46, a0, a0 + kPi * 1.4 / segments + 0.02);
            art.stroke(kFemale.accent.mix(kMale.accent, t), 9, 0.25 + 0.75 * t);
        }
        // The sparkle dims on odd frames. The frame count is even, so the alternation also holds
        // where the loop wraps from frame 11 to frame 0.
        drawPictogram(art.cr(), Pictogram::Sparkle, 122, 30, 22, kSunny, f % 2 ? 0.5 : 1);
        lib.addBitmap(art);
        lib.addText({ .name = "txt", .x = 30, .y = 60, .w = 100, .h = 36, .font = "Arial", .size = 24, .colour = 0x3D3A4B,
            .bold = true, .align = Align::Center, .text = "请稍候" });
    }
}

// Registers the icon symbol first, with one frame per pictogram, then the round button that
// carries it as the child "icon". The button has one frame per theme, so theme and icon are chosen
// independently.
void btnPersonal(SymbolLibrary& lib)
{
    lib.beginSymbol("BtnPersonalIcon", 28, 28);
    for (int type = 0; type < 19; ++type) {
        lib.beginFrame();
        ArtCanvas art(56, 56);
        // The frame order is the numeric order of the first 19 Pictogram values. Reordering that
        // enum, or inserting a value among them, changes which icon each frame shows.
        const auto p = static_cast<Pictogram>(type);
        // A faint black copy drawn 1.5 pixels lower comes first and serves as the shadow of the
        // white icon drawn over it.
        drawPictogram(art.cr(), p, 28, 29.5, 46, Rgb::hex(0x000000), 0.18);
        drawPictogram(art.cr(), p, 28, 28, 46, kWhite);
        lib.addBitmap(art);
    }
    lib.beginSymbol("BtnPersonal", 48, 48);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(96, 96);
        drawRoundButton(art, 48, 46, 40, t.accent);
        lib.addBitmap(art);
        // The child stands on the centre of the button face drawn above, (48, 46), not on the
        // centre of the canvas, so both places must change together.
        lib.addChild("icon", "BtnPersonalIcon", 48, 46, 1);
        // The box (6, 4, 84, 84) describes a circle around (48, 46) with radius 42, two pixels
        // larger than the face.
        lib.addHit(HitShape::Circle, 6, 4, 84, 84);
    }
}

// Builds a symbol from a caption alone, with no face behind it. The hit area is the whole w x h
// box, so the space around the glyphs responds too. The canvas size is cut to whole pixels while
// text box and hit area use w and h as given, so pass whole numbers.
void textOnly(SymbolLibrary& lib, const char* name, const char* caption, double w, double h, Rgb colour, double size)
{
    lib.beginSymbol(name, 0, 0);
    lib.beginFrame();
    ArtCanvas art(static_cast<int>(w), static_cast<int>(h));
    art.text(caption, 0, 0, w, h, { .size = size, .colour = colour });
    lib.addBitmap(art);
    lib.addHit(HitShape::Rect, 0, 0, w, h);
}

void alertWindow(SymbolLibrary& lib)
{
    // The buttons carry only their captions: their faces are part of the box's own frame, so
    // they follow the box's theme whichever frame the box shows.
    textOnly(lib, "AlertOkBtn", "确定", 200, 60, kWhite, 28);
    textOnly(lib, "AlertCancelBtn", "取消", 200, 60, kInk, 28);
    lib.beginSymbol("AlertEnterBtn", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(200, 60);
        // This button brings its own face, because the box's frames have faces only at x 40 and x
        // 280. As the child sits at x 160 and is 200 wide, it is centred in the 520 wide box.
        drawButtonFace(art, 2, 2, 196, 54, 27, kInk.lighter(0.1));
        art.text("好的", 0, 0, 200, 58, { .size = 28, .colour = kWhite });
        lib.addBitmap(art);
    }

    lib.beginSymbol("AlertWindow", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(520, 320);
        drawCard(art, 8, 6, 504, 304, 28, kWhite, 0.35);
        // The clip keeps the square-cornered title band inside the card's rounded outline, which
        // uses the same numbers as drawCard above. It has to be undone by cairo_restore before the
        // rest is drawn, or everything after it would be clipped as well.
        cairo_save(art.cr());
        art.roundRect(8, 6, 504, 304, 28);
        cairo_clip(art.cr());
        // A slim title band, so a question of three lines centred 50 units above the middle stays below it.
        cairo_rectangle(art.cr(), 0, 0, 520, 56);
        art.fillVertical(t.accentTop(), t.accent, 0, 56);
        cairo_restore(art.cr());
        drawPictogram(art.cr(), Pictogram::Sparkle, 180, 31, 20, kWhite, 0.8);
        drawPictogram(art.cr(), Pictogram::Sparkle, 340, 31, 20, kWhite, 0.8);
        art.text("温馨提示", 0, 6, 520, 50, { .size = 26, .colour = kWhite });
        // The two faces use the same positions and the same 200 x 60 size as the okBtn and
        // cancelBtn children added below. Moving one without the other would part the captions and
        // hit areas from their faces.
        drawButtonFace(art, 40, 232, 200, 60, 30, t.accent);
        drawOutlineButton(art, 280, 232, 200, 60, 30, t.accent);
        lib.addBitmap(art);
        lib.addChild("okBtn", "AlertOkBtn", 40, 232);
        lib.addChild("cancelBtn", "AlertCancelBtn", 280, 232);
        lib.addChild("enterBtn", "AlertEnterBtn", 160, 232);
        lib.addText({ .name = "txt", .x = 40, .y = 90, .w = 440, .h = 40, .font = "Arial", .size = 26, .colour = 0x3D3A4B,
            .align = Align::Center, .multiline = true });
    }
}

void textInputBlank(SymbolLibrary& lib)
{
    lib.beginSymbol("TextInputBlank", 0, 0);
    lib.beginFrame();
    ArtCanvas art(580, 60);
    art.roundRect(2, 2, 576, 54, 18);
    // The order matters here: shadow and the first fill keep the path, so one outline serves for
    // all three steps, and the final stroke clears it.
    art.shadow(6, 0, 2, 0.12);
    art.fill(kWhite, 1, true);
    art.stroke(kLine, 2);
    lib.addBitmap(art);
}

// Builds the panel from the inside out: the knob, the track that holds a knob as "btn", then the
// panel with three tracks, "slider1" to "slider3".
void sliders(SymbolLibrary& lib)
{
    lib.beginSymbol("SliderBtn", 20, 20);
    lib.beginFrame();
    {
        ArtCanvas art(40, 40);
        art.circle(20, 19, 15);
        art.shadow(6, 0, 2, 0.35);
        art.fillVertical(kWhite, kField, 4, 34, 1, true);
        art.stroke(kLine.darker(0.1), 1.5);
        art.circle(20, 19, 5);
        art.fill(kMuted);
        lib.addBitmap(art);
        lib.addHit(HitShape::Circle, 0, 0, 40, 40);
    }

    // The knob travels from x = 0 to 460 along the track.
    lib.beginSymbol("SliderTrack", 14, 20);
    lib.beginFrame();
    {
        ArtCanvas art(488, 40);
        // The groove spans x 4 to 484, ten pixels beyond the knob's travel at either end, since
        // that travel covers 14 to 474 on this canvas.
        art.pill(4, 14, 480, 12);
        art.fill(kLine, 1, true);
        art.stroke(kLine.darker(0.08), 1);
        // Marks the middle of the travel: 460 / 2 = 230, counted from the knob's start at x 14.
        art.circle(14 + 230, 20, 3);
        art.fill(kMuted, 0.8);
        lib.addBitmap(art);
        lib.addChild("btn", "SliderBtn", 14, 20);
    }

    lib.beginSymbol("SliderBar", 300, 0);
    static constexpr const char* labels[] = { "磨皮", "亮度", "色调" };
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(600, 300);
        cairo_new_path(art.cr());
        // The shape ends at y 336, below the 300 pixel canvas, so the lower rounded corners are
        // cut off and the panel has a straight bottom edge.
        art.roundRect(0, 6, 600, 330, 30);
        art.shadow(14, 0, -2, 0.22);
        art.fillVertical(kWhite, t.page.lighter(0.55), 6, 300, 1);
        art.pill(270, 16, 60, 7);
        art.fill(kLine.darker(0.05));
        art.text("美颜调节", 0, 24, 600, 44, { .size = 24, .colour = t.accent });
        for (int i = 0; i < 3; ++i) {
            // Rows lie at y 100, 175 and 250. The label pill is 38 high and starts at y - 19 to be
            // centred on its row, and the loop further down must use the same formula to keep each
            // track level with its label.
            const double y = 100 + i * 75;
            art.pill(8, y - 19, 92, 38);
            art.fill(t.page);
            art.text(labels[i], 8, y - 19, 92, 38, { .size = 22, .colour = t.accentDeep() });
        }
        lib.addBitmap(art);
        for (int i = 0; i < 3; ++i)
            lib.addChild("slider" + std::to_string(i + 1), "SliderTrack", 118, 100 + i * 75);
    }
}

// The parts come first because addToggleParts begins symbols of its own; called after
// beginSymbol("UIToggle"), it would leave that symbol before its children were added. With null
// captions the bar stays plain.
void uiToggle(SymbolLibrary& lib)
{
    addToggleParts(lib, "ToggleBar", "ToggleKnob", 160, 50, "黑体", 20, nullptr, nullptr);
    lib.beginSymbol("UIToggle", 0, 0);
    lib.beginFrame();
    lib.addChild("toggleBar", "ToggleBar", 0, 0);
    lib.addChild("toggleBtn", "ToggleKnob", 0, 0);
}

// Registers the backdrop, the title bar, the bottom waves and the button backs of the account
// screens. Apart from the two BigButton symbols, each has one frame per theme, in kThemes order.
void accountFrame(SymbolLibrary& lib)
{
    lib.beginSymbol("MenuBack", 640, 960);
    unsigned seed = 21;
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(1280, 1920);
        drawBackdrop(art, t.page.lighter(0.6), t.page.lighter(0.1), seed++);
        lib.addBitmap(art);
    }

    // The title bar reaches up into the top margin of tall screens.
    lib.beginSymbol("MenuTop", 640, 400);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        // Its lower edge (about y 110 to 116 on the screen) stays below the 50-unit title at y 40.
        ArtCanvas art(1280, 540);
        cairo_t* cr = art.cr();
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_line_to(cr, 1280, 0);
        cairo_line_to(cr, 1280, 508);
        // Traces the wavy lower edge from right to left, continuing from the top right corner, so
        // that closing the path runs up the left side. The sine repeats every 8 steps of 40
        // pixels, which gives four waves across 1280, with y between 508 and 516.
        for (int i = 0; i <= 32; ++i) {
            const double x = 1280 - i * 40;
            cairo_line_to(cr, x, 512 + 4 * std::sin(i * kPi / 4));
        }
        cairo_close_path(cr);
        art.shadow(14, 0, 5, 0.25, t.accent.darker(0.6));
        art.fillVertical(t.accentTop(), t.accent, 380, 516);
        // The remainders scatter the sparkles in a fixed pattern: i = 0 lands at (380, 430) with
        // size 16, i = 1 at (520, 448) with size 22, i = 2 at (600, 466) with size 28.
        for (int i = 0; i < 6; ++i)
            drawPictogram(cr, Pictogram::Sparkle, 380 + i * 110 + (i % 2) * 30, 430 + (i % 3) * 18, 16 + (i % 3) * 6, kWhite, 0.35);
        lib.addBitmap(art);
    }

    lib.beginSymbol("MenuBottom", 640, 200);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(1280, 200);
        cairo_t* cr = art.cr();
        // Two overlapping waves of two periods each. The pale one swings around y 70 and the
        // stronger one around y 110, both by 22 pixels. The phase of 1.7 radians keeps their
        // crests from lining up.
        for (int layer = 0; layer < 2; ++layer) {
            cairo_new_path(cr);
            cairo_move_to(cr, 0, 200);
            for (int x = 0; x <= 1280; x += 20)
                cairo_line_to(cr, x, 70 + layer * 40 + 22 * std::sin(x / 1280.0 * 4 * kPi + layer * 1.7));
            cairo_line_to(cr, 1280, 200);
            cairo_close_path(cr);
            if (layer == 0)
                art.fill(t.accent, 0.18);
            else
                art.fillVertical(t.accentTop(), t.accentDeep(), 90, 200, 0.85);
        }
        lib.addBitmap(art);
    }

    // BigButton is the male face, BigButton2 the female one.
    const std::pair<const char*, Theme> big[] = { { "BigButton", kMale }, { "BigButton2", kFemale } };
    // These symbols have a single frame each, so the theme is chosen by symbol name and not by
    // frame.
    for (const auto& [name, t] : big) {
        lib.beginSymbol(name, 0, 0);
        lib.beginFrame();
        ArtCanvas art(400, 90);
        drawButtonFace(art, 4, 3, 392, 78, 39, t.accent);
        lib.addBitmap(art);
    }

    lib.beginSymbol("MenuBtnBack", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(480, 80);
        art.roundRect(3, 3, 474, 70, 35);
        art.shadow(8, 0, 3, 0.16);
        art.fill(kWhite, 1, true);
        art.stroke(t.accent, 2, 0.35);
        lib.addBitmap(art);
    }
    lib.beginSymbol("MenuBtn", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        // Child frames count from 1, so the first theme takes frame 1 of MenuBtnBack and the other
        // frame 2. The test compares addresses, which works only while t is a reference into
        // kThemes; a copy would never match.
        lib.addChild("back", "MenuBtnBack", 0, 0, &t == &kThemes[0] ? 1 : 2);
        ArtCanvas art(480, 80);
        art.circle(46, 38, 16);
        art.fill(t.page);
        drawPictogram(art.cr(), Pictogram::Sparkle, 46, 38, 20, t.accent);
        drawPictogram(art.cr(), Pictogram::ChevronRight, 436, 38, 26, t.accent, 0.8);
        lib.addBitmap(art);
    }
}

}  // namespace

// Each helper begins the symbols it fills, and registers parts before the symbols that name them
// as children.
void addCommonSymbols(SymbolLibrary& lib)
{
    personalBack(lib);
    miniLoading(lib);
    loadingMc(lib);
    btnPersonal(lib);
    alertWindow(lib);
    textInputBlank(lib);
    sliders(lib);
    uiToggle(lib);
    accountFrame(lib);
}

// Draws the bar symbol, then the knob symbol, which is w / 2 wide and so covers one half of the
// bar. Sizes should be whole after halving, because the canvases cut fractions off.
void addToggleParts(SymbolLibrary& lib, const char* barName, const char* knobName, double w, double h, const char* font,
    double size, const char* captionLeft, const char* captionRight)
{
    lib.beginSymbol(barName, 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(static_cast<int>(w), static_cast<int>(h));
        art.pill(1, 1, w - 2, h - 2);
        art.fill(t.page.lighter(0.2), 1, true);
        art.stroke(t.accent, 2, 0.45);
        cairo_save(art.cr());
        art.pill(1, 1, w - 2, h - 2);
        cairo_clip(art.cr());
        // Gives the bar an inner shadow along its top. The pill lies mostly above the bar, ending
        // at y 7.5 for h = 50, and only its blurred shadow is painted, cut to the bar by the clip.
        art.pill(-4, -h * 0.6, w + 8, h * 0.75);
        art.shadow(8, 0, 2, 0.16);
        // shadow keeps its path, so the pill is dropped here without ever being filled.
        cairo_new_path(art.cr());
        cairo_restore(art.cr());
        // Only captionLeft is tested, so captionRight must be non-null whenever captionLeft is.
        if (captionLeft) {
            art.text(captionLeft, 0, 0, w / 2, h, { .size = size * 0.9, .colour = t.accent, .alpha = 0.55 });
            art.text(captionRight, w / 2, 0, w / 2, h, { .size = size * 0.9, .colour = t.accent, .alpha = 0.55 });
        }
        lib.addBitmap(art);
    }
    lib.beginSymbol(knobName, 0, 0);
    const double kw = w / 2;
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(static_cast<int>(kw), static_cast<int>(h));
        drawButtonFace(art, 3, 3, kw - 6, h - 7, (h - 7) / 2, t.accent);
        lib.addBitmap(art);
        // The field is one and a half times the font size high, centred and raised by one unit.
        // For h = 50 and size 20 it is 30 high and starts at y 9.
        lib.addText({ .name = "txt", .x = 0, .y = (h - size * 1.5) / 2 - 1, .w = kw, .h = size * 1.5, .font = font,
            .size = size, .colour = 0xFFFFFF, .bold = true, .align = Align::Center });
    }
}

}  // namespace tovira::assets
