/*
 * Draws the composite shapes that symbols are built from, directly onto the caller's ArtCanvas.
 * The common pattern is to set a path, cast its shadow, fill it while keeping the path, and stroke
 * the edge last. Shadows and strokes reach beyond the given box, so callers leave a margin. Where
 * a clip is needed, it is set between cairo_save and cairo_restore so that it does not affect
 * later drawing.
 */
#include "assets/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <numbers>

namespace tovira::assets {

namespace {

constexpr double kPi = std::numbers::pi;

// Small deterministic generator so backdrops come out the same on every run.
struct Lcg {
    // Unsigned, so the multiplication wraps around by definition and gives the same sequence
    // everywhere int has the same width.
    unsigned state;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        // Drops the weak low 8 bits and divides the other 24 by 2^24, so the result is at least 0
        // and always below 1. From state 0 the first value is about 0.236.
        return (state >> 8) / static_cast<double>(1u << 24);
    }
};

}  // namespace

// A shadowAlpha of 0 leaves the shadow out altogether.
void drawCard(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb fill, double shadowAlpha)
{
    art.roundRect(x, y, w, h, radius);
    if (shadowAlpha > 0)
        art.shadow(14, 0, 5, shadowAlpha);
    art.fill(fill, 1, true);
    art.stroke(kLine, 1.5, 0.9);
}

// The face runs from a lighter to a darker shade of the colour, with a translucent gloss on top.
// For a 62 high button at y = 3 the gloss covers y 6 to about 34.5.
void drawButtonFace(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb colour, bool shadow)
{
    art.roundRect(x, y, w, h, radius);
    if (shadow)
        art.shadow(10, 0, 4, 0.28, colour.darker(0.5));
    art.fillVertical(colour.lighter(0.16), colour.darker(0.1), y, y + h, 1, true);
    art.stroke(colour.darker(0.2), 1.5, 0.6);
    // The top gloss: a lighter band in the upper half.
    art.roundRect(x + 4, y + 3, w - 8, h * 0.46, std::max(radius - 4, 2.0));
    art.fillVertical(kWhite, kWhite, y, y + h * 0.5, 0.16);
}

// With a ring the edge is a thick white line, otherwise a thin darker one. The radius must exceed
// 4 because the highlight is clipped to r - 4.
void drawRoundButton(ArtCanvas& art, double cx, double cy, double r, Rgb colour, bool ring)
{
    art.circle(cx, cy, r);
    art.shadow(10, 0, 4, 0.32, colour.darker(0.55));
    art.fillVertical(colour.lighter(0.2), colour.darker(0.12), cy - r, cy + r, 1, true);
    if (ring)
        art.stroke(kWhite, 3.5, 0.95);
    else
        art.stroke(colour.darker(0.2), 1.5, 0.5);
    cairo_save(art.cr());
    art.circle(cx, cy, r - 4);
    cairo_clip(art.cr());
    // This circle is larger than what should show: with r = 34 it reaches 44.2 above the centre,
    // and the clip of radius 30 cuts it to a highlight inside the disc.
    art.circle(cx, cy - r * 0.55, r * 0.75);
    art.fill(kWhite, 0.13);
    cairo_restore(art.cr());
}

// The border is 3 wide and centred on the outline, so 1.5 units of it lie outside the given box.
void drawOutlineButton(ArtCanvas& art, double x, double y, double w, double h, double radius, Rgb colour)
{
    art.roundRect(x, y, w, h, radius);
    art.shadow(8, 0, 3, 0.14);
    art.fill(kWhite, 1, true);
    art.stroke(colour, 3);
}

// The same seed and canvas size give the same picture. Every value comes from one sequence, so
// adding, removing or reordering a next() call changes everything drawn after it.
void drawBackdrop(ArtCanvas& art, Rgb top, Rgb bottom, unsigned seed, Rgb bubbles)
{
    const double w = art.width(), h = art.height();
    cairo_t* cr = art.cr();
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    art.fillVertical(top, bottom, 0, h);

    Lcg rng { seed };
    // Large soft circles, then small sparkles: scaled with the canvas area so any size looks alike.
    const int circles = static_cast<int>(w * h / 60000) + 6;
    for (int i = 0; i < circles; ++i) {
        // Separate initialisers run from left to right, which fixes the order of the draws; as
        // arguments of a single call their order would be unspecified.
        const double cx = rng.next() * w, cy = rng.next() * h, r = 30 + rng.next() * 150;
        art.circle(cx, cy, r);
        art.fill(bubbles, 0.07 + rng.next() * 0.1);
    }
    // A 640 x 280 canvas gets 19 + 10 = 29 dots and 2 + 6 = 8 circles; the constants keep small
    // canvases from looking empty.
    const int dots = static_cast<int>(w * h / 9000) + 10;
    for (int i = 0; i < dots; ++i) {
        const double cx = rng.next() * w, cy = rng.next() * h;
        const double s = 8 + rng.next() * 16;
        const double a = 0.25 + rng.next() * 0.45;
        if (rng.next() < 0.5) {
            drawPictogram(cr, Pictogram::Sparkle, cx, cy, s * 1.6, bubbles, a);
        } else {
            art.circle(cx, cy, s * 0.22);
            art.fill(bubbles, a);
        }
    }
}

void drawField(ArtCanvas& art, double x, double y, double w, double h, double radius)
{
    art.roundRect(x, y, w, h, radius);
    art.fill(kField, 1, true);
    art.stroke(kLine, 2);
    cairo_save(art.cr());
    art.roundRect(x, y, w, h, radius);
    cairo_clip(art.cr());
    // This shape lies mostly above the field, from y - 10 to y + 4, and is never filled itself.
    // Its shadow, clipped to the field, makes the upper edge look sunken.
    art.roundRect(x - 4, y - 10, w + 8, 14, radius);
    art.shadow(8, 0, 2, 0.12);
    // cairo_restore does not reset the path, so the helper shape is dropped here before it can
    // leak into the next drawing.
    cairo_new_path(art.cr());
    cairo_restore(art.cr());
}

// Paints from back to front: body, arms, head, hair, then the face. Nearly all measures are
// multiples of r, so the figure scales with it; (cx, cy) is the centre of the head, and the body
// extends to about cy + 1.8 r.
void drawMascot(ArtCanvas& art, double cx, double cy, double r, const Theme& theme, bool waving)
{
    cairo_t* cr = art.cr();
    // Body (a rounded bean under the head).
    art.roundRect(cx - r * 0.78, cy + r * 0.62, r * 1.56, r * 1.2, r * 0.6);
    art.shadow(12, 0, 5, 0.2);
    art.fillVertical(theme.accent.lighter(0.1), theme.accentDeep(), cy + r * 0.6, cy + r * 1.8, 1);
    // Arms.
    cairo_new_path(cr);
    cairo_move_to(cr, cx - r * 0.7, cy + r * 0.95);
    cairo_line_to(cr, cx - r * 1.05, cy + r * 1.4);
    art.stroke(theme.accentDeep(), r * 0.24);
    cairo_new_path(cr);
    cairo_move_to(cr, cx + r * 0.7, cy + r * 0.95);
    if (waving)
        cairo_line_to(cr, cx + r * 1.2, cy + r * 0.35);
    else
        cairo_line_to(cr, cx + r * 1.05, cy + r * 1.4);
    art.stroke(theme.accentDeep(), r * 0.24);
    // The hand follows the same waving choice as the arm above and sits just past its end; change
    // both together.
    art.circle(waving ? cx + r * 1.22 : cx + r * 1.06, waving ? cy + r * 0.3 : cy + r * 1.42, r * 0.17);
    art.fill(Rgb::hex(0xFFE0C8));
    art.circle(cx - r * 1.06, cy + r * 1.42, r * 0.17);
    art.fill(Rgb::hex(0xFFE0C8));
    // Head.
    art.circle(cx, cy, r);
    art.shadow(12, 0, 4, 0.22);
    art.fillVertical(Rgb::hex(0xFFF1E6), Rgb::hex(0xFFD9C2), cy - r, cy + r, 1, true);
    art.stroke(Rgb::hex(0xE9B99E), 2);
    // Compares the characters through string_view; comparing the raw pointers would test
    // addresses.
    const bool female = std::string_view(theme.letter) == "w";
    if (female) {
        // Long side locks fall behind the cheeks.
        for (double side : { -1.0, 1.0 }) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + side * r * 0.98, cy - r * 0.1);
            cairo_curve_to(cr, cx + side * r * 1.12, cy + r * 0.4, cx + side * r * 1.05, cy + r * 0.8, cx + side * r * 0.82, cy + r * 0.95);
            cairo_curve_to(cr, cx + side * r * 0.86, cy + r * 0.5, cx + side * r * 0.8, cy + r * 0.2, cx + side * r * 0.72, cy - r * 0.1);
            cairo_close_path(cr);
            art.fill(theme.accentDeep());
        }
    }
    // Hair cap in the theme colour.
    cairo_new_path(cr);
    // Cairo angles grow clockwise on a y-down canvas, so this arc runs from the left over the
    // crown to the right. The radius of 1.02 r covers the head's outline, and the two curves
    // return to the left as the fringe.
    cairo_arc(cr, cx, cy, r * 1.02, kPi * 1.02, kPi * 1.98);
    cairo_curve_to(cr, cx + r * 0.7, cy - r * 0.35, cx + r * 0.1, cy - r * 0.6, cx - r * 0.15, cy - r * 0.38);
    cairo_curve_to(cr, cx - r * 0.45, cy - r * 0.2, cx - r * 0.8, cy - r * 0.25, cx - r * 1.01, cy - r * 0.05);
    cairo_close_path(cr);
    art.fillVertical(theme.accent.lighter(0.12), theme.accentDeep(), cy - r, cy, 1);
    if (female) {
        // A bow on the crown.
        for (double side : { -1.0, 1.0 }) {
            cairo_new_path(cr);
            // Both triangles start at the same point, which the small circle afterwards covers as
            // the knot.
            cairo_move_to(cr, cx + r * 0.5, cy - r * 0.82);
            cairo_line_to(cr, cx + r * 0.5 + side * r * 0.34, cy - r * 1.02);
            cairo_line_to(cr, cx + r * 0.5 + side * r * 0.34, cy - r * 0.62);
            cairo_close_path(cr);
            art.fill(kSunny);
        }
        art.circle(cx + r * 0.5, cy - r * 0.82, r * 0.1);
        art.fill(kSunny.darker(0.15));
    } else {
        // A cowlick.
        cairo_new_path(cr);
        cairo_move_to(cr, cx - r * 0.05, cy - r * 0.98);
        cairo_curve_to(cr, cx + r * 0.05, cy - r * 1.35, cx + r * 0.4, cy - r * 1.3, cx + r * 0.42, cy - r * 1.12);
        cairo_curve_to(cr, cx + r * 0.25, cy - r * 1.18, cx + r * 0.15, cy - r * 1.05, cx + r * 0.2, cy - r * 0.96);
        cairo_close_path(cr);
        art.fill(theme.accentDeep());
        drawPictogram(cr, Pictogram::Sparkle, cx + r * 0.75, cy - r * 0.95, r * 0.45, kSunny);
    }
    // Eyes with a catch light, blush and a smile.
    for (double side : { -1.0, 1.0 }) {
        art.circle(cx + side * r * 0.36, cy + r * 0.12, r * 0.14);
        art.fill(kInk);
        // The offset is not multiplied by side, so both catch lights sit to the right of the
        // pupil, as if from one light.
        art.circle(cx + side * r * 0.36 + r * 0.05, cy + r * 0.07, r * 0.05);
        art.fill(kWhite);
        art.circle(cx + side * r * 0.6, cy + r * 0.4, r * 0.13);
        art.fill(Rgb::hex(0xFF8FA8), 0.45);
    }
    cairo_new_path(cr);
    // From 0.15 pi to 0.85 pi the arc passes below its centre, which bends the mouth into a smile.
    cairo_arc(cr, cx, cy + r * 0.3, r * 0.24, kPi * 0.15, kPi * 0.85);
    art.stroke(kInk, r * 0.08);
}

}  // namespace tovira::assets
