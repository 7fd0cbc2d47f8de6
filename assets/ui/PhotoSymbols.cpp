// Symbols of the photo screens, the saved-face and saved-GIF galleries, and the GIF pop-up
// with its share buttons.
#include "assets/ui/InterfaceArt.h"
#include "assets/ui/Widgets.h"

#include <cmath>
#include <numbers>

namespace tovira::assets {

namespace {

constexpr double kPi = std::numbers::pi;

// Draws the whole guide picture into one bitmap per theme. Later shapes cover earlier ones, so the
// order runs from the card and the pale disc to the face, the corners, the camera button and the
// captions.
void guidePhoto(SymbolLibrary& lib)
{
    lib.beginSymbol("GuidePhoto", 0, 0);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(480, 480);
        cairo_t* cr = art.cr();
        drawCard(art, 10, 8, 460, 460, 40, kWhite, 0.25);
        art.circle(240, 200, 150);
        art.fill(t.page, 0.6);
        // The face oval the user lines the photo up with.
        cairo_save(cr);
        // Scaling turns the circle into an oval with radii 100 and 125. The restore comes before
        // the stroke on purpose: the path keeps its shape, while the pen returns to an even width
        // all round.
        cairo_translate(cr, 240, 200);
        cairo_scale(cr, 1, 1.25);
        cairo_new_path(cr);
        cairo_arc(cr, 0, 0, 100, 0, 2 * kPi);
        cairo_restore(cr);
        const double dash[] = { 14, 10 };
        cairo_set_dash(cr, dash, 2, 0);
        art.stroke(t.accent, 5);
        // The dash was set after the restore above, so nothing else undoes it; without this reset,
        // the strokes that follow would be dashed too.
        cairo_set_dash(cr, nullptr, 0, 0);
        // A calm, smiling face inside the oval shows where the eyes and mouth belong.
        for (double side : { -1.0, 1.0 }) {
            cairo_new_path(cr);
            // With y growing downwards, angles between pi and 2 pi lie on the upper half of the
            // circle, so the closed eyes arch upwards. The mouth below uses angles under pi and
            // curves down into a smile.
            cairo_arc(cr, 240 + side * 38, 190, 14, kPi * 1.15, kPi * 1.85);
            art.stroke(t.accent, 6, 0.5);
            art.circle(240 + side * 58, 222, 12);
            art.fill(t.accent, 0.12);
        }
        cairo_new_path(cr);
        cairo_arc(cr, 240, 222, 28, kPi * 0.22, kPi * 0.78);
        art.stroke(t.accent, 6, 0.5);
        // Viewfinder corners around the oval.
        for (int i = 0; i < 4; ++i) {
            // The signs run through top left, top right, bottom left and bottom right. For i = 0
            // the corner is (110, 50): the line goes up from (110, 94) to (110, 62), bends to
            // (122, 50) and ends at (154, 50).
            const double sx = i % 2 == 0 ? -1 : 1, sy = i < 2 ? -1 : 1;
            const double x = 240 + sx * 130, y = 200 + sy * 150;
            cairo_new_path(cr);
            cairo_move_to(cr, x, y - sy * 44);
            cairo_line_to(cr, x, y - sy * 12);
            cairo_curve_to(cr, x, y - sy * 4, x - sx * 4, y, x - sx * 12, y);
            cairo_line_to(cr, x - sx * 44, y);
            art.stroke(t.accent, 12);
        }
        drawRoundButton(art, 392, 330, 32, t.accent);
        drawPictogram(cr, Pictogram::Camera, 392, 330, 34, kWhite);
        art.text("拍一张正脸照片吧", 0, 362, 480, 50, { .size = 30, .colour = t.accent });
        art.text("光线充足 · 露出额头 · 不戴眼镜", 0, 408, 480, 36, { .size = 19, .colour = kMuted, .bold = false });
        lib.addBitmap(art);
    }
}

// The bar shows both captions faintly, one in each 130 wide half, and the knob is just wide enough
// to cover one of them. The parts are made before FaceModeToggle begins, as they are symbols of
// their own.
void faceModeToggle(SymbolLibrary& lib)
{
    addToggleParts(lib, "FaceModeBar", "FaceModeKnob", 260, 64, "Arial", 24, "2D模式", "3D模式");
    lib.beginSymbol("FaceModeToggle", 0, 0);
    lib.beginFrame();
    lib.addChild("toggleBar", "FaceModeBar", 0, 0);
    lib.addChild("toggleBtn", "FaceModeKnob", 0, 0);
}

void tools(SymbolLibrary& lib)
{
    struct Control {
        const char* child;
        const char* symbol;
        Pictogram p;
    };
    // This table drives both the button symbols and the children of the Tools bar. Its order is
    // the order of the buttons from left to right.
    static constexpr Control controls[] = {
        { "zoomDown", "ToolZoomDown", Pictogram::ZoomOut },
        { "zoomUp", "ToolZoomUp", Pictogram::ZoomIn },
        { "rotateLeft", "ToolRotateLeft", Pictogram::RotateLeft },
        { "rotateRight", "ToolRotateRight", Pictogram::RotateRight },
    };
    for (const Control& c : controls) {
        lib.beginSymbol(c.symbol, 0, 0);
        for (const Theme& t : kThemes) {
            lib.beginFrame();
            ArtCanvas art(84, 68);
            drawRoundButton(art, 42, 33, 28, t.accent, false);
            drawPictogram(art.cr(), c.p, 42, 33, 34, kWhite);
            lib.addBitmap(art);
            // The hit circle is centred on the face at (42, 33) with radius 32, four pixels more
            // than the face itself.
            lib.addHit(HitShape::Circle, 10, 1, 64, 64);
        }
    }
    lib.beginSymbol("Tools", 0, 0);
    // Here f picks the colour from kThemes and, counted from 1, the frame of each child button, so
    // bar and buttons show the same theme.
    for (int f = 0; f < 2; ++f) {
        lib.beginFrame();
        ArtCanvas art(400, 84);
        art.pill(4, 4, 392, 76);
        art.shadow(12, 0, 4, 0.25);
        art.fill(kWhite, 0.92, true);
        art.stroke(kThemes[f].accent, 2, 0.35);
        lib.addBitmap(art);
        for (int i = 0; i < 4; ++i)
            lib.addChild(controls[i].child, controls[i].symbol, 16 + i * 96, 8, f + 1);
    }
}

void arrows(SymbolLibrary& lib)
{
    static constexpr std::pair<const char*, Pictogram> arrows[] = {
        { "ArrowUp", Pictogram::ChevronUp }, { "ArrowDown", Pictogram::ChevronDown },
        { "ArrowLeft", Pictogram::ChevronLeft }, { "ArrowRight", Pictogram::ChevronRight },
    };
    // The face sits at y 29, one pixel above the symbol's position at (30, 30), and the chevron
    // has to share that centre.
    for (const auto& [name, p] : arrows) {
        lib.beginSymbol(name, 30, 30);
        for (const Theme& t : kThemes) {
            lib.beginFrame();
            ArtCanvas art(60, 60);
            drawRoundButton(art, 30, 29, 25, t.accent);
            drawPictogram(art.cr(), p, 30, 29, 28, kWhite);
            lib.addBitmap(art);
        }
    }
}

void galleries(SymbolLibrary& lib)
{
    lib.beginSymbol("DefaultHead", 50, 50);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(100, 100);
        art.circle(50, 50, 46);
        art.fill(t.page, 1, true);
        art.stroke(t.accent, 2, 0.4);
        cairo_save(art.cr());
        // The ring is 2 pixels wide around radius 46, so its inner edge lies at 45. Clipping there
        // keeps the large pictogram from painting over the ring.
        art.circle(50, 50, 45);
        cairo_clip(art.cr());
        // The first theme gets the hair pictogram and the other the head. This compares addresses,
        // so t must stay a reference into kThemes.
        drawPictogram(art.cr(), &t == &kThemes[0] ? Pictogram::Hair : Pictogram::Head, 50, 58, 78, t.accent);
        cairo_restore(art.cr());
        lib.addBitmap(art);
    }

    lib.beginSymbol("DelectMark", 0, 0);
    lib.beginFrame();
    {
        ArtCanvas art(40, 40);
        art.circle(20, 19, 15);
        art.shadow(6, 0, 2, 0.35);
        art.fill(kDanger, 1, true);
        art.stroke(kWhite, 3);
        drawPictogram(art.cr(), Pictogram::Cross, 20, 19, 18, kWhite);
        lib.addBitmap(art);
    }

    // The pop-up plays the GIF at (-96, -127.5), 192 x 255, around its centre.
    lib.beginSymbol("GifGrid", 130, 160);
    for (const Theme& t : kThemes) {
        lib.beginFrame();
        ArtCanvas art(260, 320);
        drawCard(art, 6, 4, 248, 310, 26, kWhite, 0.4);
        art.roundRect(6, 4, 248, 310, 26);
        art.stroke(t.accent, 3);
        // The inner panel leaves a margin of 6 around the GIF. Measured from the symbol's position
        // (130, 160), the GIF covers x 34 to 226 and y 32.5 to 287.5, and the panel x 28 to 232
        // and y 26.5 to 293.5.
        art.roundRect(28, 26.5, 204, 267, 12);
        art.fill(t.page.lighter(0.3), 1, true);
        art.stroke(kLine, 2);
        drawPictogram(art.cr(), Pictogram::Sparkle, 238, 20, 26, kSunny);
        drawPictogram(art.cr(), Pictogram::Sparkle, 20, 300, 18, t.accent);
        lib.addBitmap(art);
    }
}

// Makes one single-frame symbol per table row, as these buttons do not follow the theme. Rows with
// link set get a small badge in addition to their main pictogram.
void shareButtons(SymbolLibrary& lib)
{
    struct Button {
        const char* name;
        Pictogram p;
        bool link;
        const char* caption;
    };
    static constexpr Button buttons[] = {
        { "WeChatBtn", Pictogram::Smile, false, "发表情" },
        { "WeChatLinkBtn", Pictogram::Chat, true, "发给好友" },
        { "WeChatLinkTimeLineBtncopy", Pictogram::Timeline, true, "朋友圈" },
    };
    for (const Button& b : buttons) {
        lib.beginSymbol(b.name, 0, 0);
        lib.beginFrame();
        ArtCanvas art(80, 106);
        drawRoundButton(art, 40, 38, 34, kMessenger);
        drawPictogram(art.cr(), b.p, 40, 38, 38, kWhite);
        if (b.link) {
            // The badge centre is 24 pixels right of and below the button's centre, a distance of
            // about 34, which puts it on the rim of the face.
            art.circle(64, 62, 13);
            art.fill(kWhite, 1, true);
            art.stroke(kMessenger, 2);
            drawPictogram(art.cr(), Pictogram::Link, 64, 62, 18, kMessenger);
        }
        // The dark outline keeps the white caption readable on a light background, since this
        // symbol draws nothing behind it.
        art.text(b.caption, 0, 80, 80, 24, { .size = 17, .colour = kWhite, .outline = 2, .outlineColour = Rgb::hex(0x2A2A33) });
        lib.addBitmap(art);
        // The hit area takes in the whole canvas, so the caption responds as well as the round
        // face.
        lib.addHit(HitShape::Rect, 0, 0, 80, 106);
    }
}

}  // namespace

void addPhotoSymbols(SymbolLibrary& lib)
{
    guidePhoto(lib);
    faceModeToggle(lib);
    tools(lib);
    arrows(lib);
    galleries(lib);
    shareButtons(lib);
}

}  // namespace tovira::assets
