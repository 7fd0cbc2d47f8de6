/*
 * Draws flat icons as cairo paths in a box of 100 x 100 units and places them on a canvas at a
 * chosen centre, size, colour and opacity. drawPictogram opens an off-screen group, maps the box
 * onto the target square and hands a Pen to draw, which picks the shape by enum value. All helpers
 * share the state of one cairo context: its current path, source colour, operator and transform.
 * Strokes and fills use up the path built so far, so the order of calls decides both what gets
 * painted and what lies on top. The finished group is then blended onto the canvas in one step.
 */
#include "assets/ui/Pictograms.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>

namespace tovira::assets {

namespace {

constexpr double kPi = std::numbers::pi;

// Path helpers in the 100 x 100 pictogram box.
struct Pen {
    // Borrowed from the caller: Pen holds no reference and releases nothing. Copies of a Pen would
    // draw into the same path and state.
    cairo_t* cr;

    void m(double x, double y) { cairo_move_to(cr, x, y); }
    void l(double x, double y) { cairo_line_to(cr, x, y); }
    void c(double x1, double y1, double x2, double y2, double x, double y) { cairo_curve_to(cr, x1, y1, x2, y2, x, y); }
    void close() { cairo_close_path(cr); }
    void circle(double x, double y, double r)
    {
        // Without a new sub-path, cairo_arc would draw a straight line from the current point to
        // the start of the circle.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x, y, r, 0, 2 * kPi);
        cairo_close_path(cr);
    }
    // Unlike circle, this joins on: if a current point exists, cairo links it to the start of the
    // arc with a line. Angles are in radians and y points down, so growing angles turn clockwise
    // on screen.
    void arc(double x, double y, double r, double a0, double a1) { cairo_arc(cr, x, y, r, a0, a1); }
    void arcNeg(double x, double y, double r, double a0, double a1) { cairo_arc_negative(cr, x, y, r, a0, a1); }
    // With a radius, the corners run clockwise from the top right and cairo adds the straight
    // sides between the arcs. The radius isn't clamped, so keep it within half the shorter side;
    // Link uses 14 on a height of 28, which gives fully round ends.
    void rect(double x, double y, double w, double h, double r = 0)
    {
        cairo_new_sub_path(cr);
        if (r <= 0) {
            cairo_rectangle(cr, x, y, w, h);
            return;
        }
        cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
        cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
        cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    }
    void stroke(double w = 8)
    {
        // The width is in box units and scales with the pictogram: the default 8 comes out as 4
        // when the icon is drawn at size 50.
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }
    void fill() { cairo_fill(cr); }
    // Fill where holes are the inner sub-paths.
    void fillHoles()
    {
        // Under the even-odd rule a point inside both an outer and an inner sub-path is crossed
        // twice and stays empty, whatever direction the paths run in. The winding rule has to come
        // back afterwards, or overlapping shapes in later fills would knock holes in each other.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    }
    // Clears pixels (holes cut into a shape drawn just before) within the pictogram only.
    void cut(auto&& path)
    {
        cairo_save(cr);
        // DEST_OUT erases in proportion to the alpha of the source, so the black itself doesn't
        // show and alpha 1 clears completely. The save and restore around it bring back the
        // pictogram colour and the normal operator.
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        // The callback has to build its path and also fill or stroke it, because the erasing
        // operator is gone after the restore.
        path();
        cairo_restore(cr);
    }
    // Centres the visible ink of the text on (cx, cy), rather than its line box, so that capitals
    // without descenders don't sit too high.
    void word(const char* text, double cx, double cy, double size)
    {
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* d = pango_font_description_from_string("Liberation Sans Bold");
        // An absolute size is measured in the units of the box and doesn't depend on the font
        // resolution: 34 means 34 hundredths of the pictogram's side.
        pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, d);
        // The layout keeps its own copy of the description, so this one can go at once.
        pango_font_description_free(d);
        pango_layout_set_text(layout, text, -1);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Pango draws from the top left of the layout, so the ink offset and half the ink size are
        // taken off. With cx 50, ink.x 2 and width 60 the layout starts at 18 and the ink spans 20
        // to 80.
        cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
};

// Adds a four-pointed star to the path and leaves painting to the caller. Both control points of a
// side sit at 0.15 r from the centre on each axis, which pulls the sides inwards: for r = 36 that
// is 5.4 units.
void sparkle(Pen& p, double cx, double cy, double r)
{
    p.m(cx, cy - r);
    p.c(cx + r * 0.15, cy - r * 0.15, cx + r * 0.15, cy - r * 0.15, cx + r, cy);
    p.c(cx + r * 0.15, cy + r * 0.15, cx + r * 0.15, cy + r * 0.15, cx, cy + r);
    p.c(cx - r * 0.15, cy + r * 0.15, cx - r * 0.15, cy + r * 0.15, cx - r, cy);
    p.c(cx - r * 0.15, cy - r * 0.15, cx - r * 0.15, cy - r * 0.15, cx, cy - r);
    p.close();
}

// Adds an open chevron with its tip at (x, y), pointing along angle; the caller strokes it. The
// wings lie 0.62 radians, about 36 degrees, either side of the backward direction. For the tip
// (80, 50), angle 0 and len 30 they end near (55.6, 67.4) and (55.6, 32.6).
void arrowHead(Pen& p, double x, double y, double angle, double len = 16)
{
    const double spread = 0.62;
    p.m(x + len * std::cos(angle + kPi - spread), y + len * std::sin(angle + kPi - spread));
    p.l(x, y);
    p.l(x + len * std::cos(angle + kPi + spread), y + len * std::sin(angle + kPi + spread));
}

// A circular arrow: the arc runs from a0 to a1 (clockwise when a1 > a0), the head at a1.
void circularArrow(Pen& p, double cx, double cy, double r, double a0, double a1)
{
    // Drops any leftover current point, which the arc would otherwise connect to with a line.
    cairo_new_path(p.cr);
    if (a1 > a0)
        p.arc(cx, cy, r, a0, a1);
    else
        p.arcNeg(cx, cy, r, a0, a1);
    p.stroke(9);
    // The direction of travel at the end of the arc is a quarter turn on from its radius, forwards
    // for clockwise and backwards for anticlockwise. Reset ends at 1.25 pi, the upper left, so its
    // head points along 1.75 pi, up and to the right.
    const double tangent = a1 + (a1 > a0 ? kPi / 2 : -kPi / 2);
    const double hx = cx + r * std::cos(a1), hy = cy + r * std::sin(a1);
    // A filled head reads better than an open chevron at small sizes.
    const double len = 30;
    // The tip lies 18 units ahead of the end of the arc and the two back corners 16.5 units from
    // it, at 2.2 radians to either side. The triangle therefore surrounds the end point and hides
    // the round cap of the 9 unit stroke.
    p.m(hx + len * 0.6 * std::cos(tangent), hy + len * 0.6 * std::sin(tangent));
    p.l(hx + len * 0.55 * std::cos(tangent + 2.2), hy + len * 0.55 * std::sin(tangent + 2.2));
    p.l(hx + len * 0.55 * std::cos(tangent - 2.2), hy + len * 0.55 * std::sin(tangent - 2.2));
    p.close();
    p.fill();
}

// Paints a head and shoulders hanging down from top, 66 * scale units high in all. Closing the
// single curve gives the shoulders their flat base. With top 14 and scale 1.15 the base lies at y
// = 89.9 and runs from x = 15.5 to 84.5.
void personBust(Pen& p, double cx, double top, double scale)
{
    p.circle(cx, top + 16 * scale, 15 * scale);
    p.fill();
    p.m(cx - 30 * scale, top + 66 * scale);
    p.c(cx - 30 * scale, top + 40 * scale, cx + 30 * scale, top + 40 * scale, cx + 30 * scale, top + 66 * scale);
    p.close();
    p.fill();
}

// Expects an empty path and the colour already set. Sub-paths that share a line width are
// collected before one stroke, and later shapes paint over earlier ones. There is no default case,
// so a new enum value without a case here draws nothing.
void draw(Pen& p, Pictogram what)
{
    switch (what) {
    case Pictogram::Option: {
        const int teeth = 8;
        // The gear outline has 32 points, four to a tooth: two at radius 40, then two at 30. The
        // steps are 11.25 degrees and start at the top, so point 0 is (50, 10) and the next tooth
        // begins at point 4, 45 degrees on.
        for (int i = 0; i < teeth * 4; ++i) {
            const double a = i * 2 * kPi / (teeth * 4) - kPi / 2;
            const double r = (i % 4 == 0 || i % 4 == 1) ? 40 : 30;
            i == 0 ? p.m(50 + r * std::cos(a), 50 + r * std::sin(a)) : p.l(50 + r * std::cos(a), 50 + r * std::sin(a));
        }
        p.close();
        p.circle(50, 50, 13);
        p.fillHoles();
        break;
    }
    case Pictogram::PersonalInfo:
        p.rect(10, 20, 80, 60, 10);
        p.stroke(8);
        p.circle(33, 43, 8);
        p.fill();
        p.m(20, 66);
        p.c(20, 52, 46, 52, 46, 66);
        p.close();
        p.fill();
        // Each move starts a separate sub-path, so the three text lines stay unconnected although
        // one stroke paints them all.
        p.m(56, 40);
        p.l(78, 40);
        p.m(56, 54);
        p.l(78, 54);
        p.m(56, 66);
        p.l(70, 66);
        p.stroke(7);
        break;
    case Pictogram::Head:
        personBust(p, 50, 14, 1.15);
        break;
    case Pictogram::Mail:
        p.rect(12, 24, 76, 52, 9);
        p.stroke(8);
        p.m(16, 30);
        p.l(50, 55);
        p.l(84, 30);
        p.stroke(8);
        break;
    case Pictogram::Password:
        p.m(32, 46);
        p.l(32, 34);
        // The half circle starts at (32, 34), exactly where the left leg ends, and finishes above
        // the right leg, so the shackle is one continuous line.
        p.arc(50, 34, 18, kPi, 2 * kPi);
        p.l(68, 46);
        p.stroke(9);
        // The body starts at y = 44, above the leg ends at 46, and so covers their round caps.
        p.rect(20, 44, 60, 44, 10);
        p.circle(50, 62, 7);
        p.rect(47, 62, 6, 14);
        p.fillHoles();
        break;
    case Pictogram::Login:
        p.m(54, 16);
        p.l(80, 16);
        p.c(84, 16, 86, 18, 86, 22);
        p.l(86, 78);
        p.c(86, 82, 84, 84, 80, 84);
        p.l(54, 84);
        p.stroke(8);
        p.m(14, 50);
        p.l(62, 50);
        p.stroke(9);
        // The tip lies 4 units past the end of the shaft. The shaft's round cap reaches x = 66.5
        // and stays inside the stroked head instead of blunting the point.
        arrowHead(p, 66, 50, 0, 22);
        p.stroke(9);
        break;
    case Pictogram::Buy:
        p.m(36, 38);
        p.l(36, 30);
        p.arc(50, 30, 14, kPi, 2 * kPi);
        p.l(64, 38);
        p.stroke(8);
        p.m(20, 36);
        p.l(80, 36);
        p.l(76, 86);
        p.l(24, 86);
        p.close();
        p.fill();
        break;
    case Pictogram::Home:
        p.m(12, 50);
        p.l(50, 16);
        p.l(88, 50);
        p.stroke(9);
        p.m(24, 46);
        p.l(50, 24);
        p.l(76, 46);
        p.l(76, 86);
        p.l(24, 86);
        p.close();
        // The door ends at y = 86, level with the foot of the walls, and becomes a hole through
        // the even-odd fill.
        p.rect(42, 60, 16, 26, 3);
        p.fillHoles();
        break;
    case Pictogram::Prev:
        p.m(80, 50);
        p.l(24, 50);
        p.stroke(10);
        // The angle pi points the head left. As in Login, the shaft stops 4 units short of the
        // tip.
        arrowHead(p, 20, 50, kPi, 30);
        p.stroke(10);
        break;
    case Pictogram::Next:
        p.m(20, 50);
        p.l(76, 50);
        p.stroke(10);
        arrowHead(p, 80, 50, 0, 30);
        p.stroke(10);
        break;
    case Pictogram::Reset:
        // Sweeps 1.6 pi, or 288 degrees, clockwise, which leaves a gap of 72 degrees for the head.
        circularArrow(p, 50, 52, 30, -kPi * 0.35, kPi * 1.25);
        break;
    case Pictogram::Render:
        for (int i = 0; i < 3; ++i) {
            const double y = 26 + i * 24;
            p.m(14, y);
            p.l(86, y);
            p.stroke(7);
        }
        // The knobs sit at y = 26, 50 and 74, the heights of the three rails stroked in the loop.
        p.circle(34, 26, 10);
        p.circle(66, 50, 10);
        p.circle(44, 74, 10);
        p.fill();
        break;
    case Pictogram::Camera:
        p.rect(36, 20, 28, 14, 4);
        // The viewfinder hump is filled on its own because it overlaps the body between y = 28 and
        // 34. In the same even-odd fill that strip would turn into a hole.
        p.fill();
        p.rect(10, 28, 80, 56, 12);
        p.circle(50, 56, 18);
        p.fillHoles();
        // A disc of radius 10 goes back into the hole of radius 18, leaving a clear ring 8 units
        // wide as the lens.
        p.circle(50, 56, 10);
        p.circle(76, 40, 4);
        p.fill();
        break;
    case Pictogram::Album:
        p.rect(12, 18, 76, 64, 10);
        p.stroke(8);
        p.m(20, 74);
        p.l(40, 48);
        p.l(54, 62);
        p.l(64, 52);
        p.l(80, 74);
        p.close();
        p.fill();
        p.circle(66, 36, 7);
        p.fill();
        break;
    case Pictogram::Delete:
        p.m(18, 26);
        p.l(82, 26);
        p.stroke(8);
        p.rect(40, 14, 20, 12, 4);
        p.stroke(7);
        p.m(26, 34);
        p.l(74, 34);
        p.l(70, 86);
        p.l(30, 86);
        p.close();
        // The two slots lie wholly inside the bin, so the even-odd fill leaves them open.
        p.rect(39, 44, 6, 32, 3);
        p.rect(55, 44, 6, 32, 3);
        p.fillHoles();
        break;
    case Pictogram::Share:
        p.m(30, 50);
        p.l(70, 26);
        p.m(30, 50);
        p.l(70, 74);
        p.stroke(7);
        // The discs come after the connecting lines and cover their ends.
        p.circle(28, 50, 12);
        p.circle(72, 25, 12);
        p.circle(72, 75, 12);
        p.fill();
        break;
    case Pictogram::Save:
        p.m(50, 14);
        p.l(50, 58);
        p.stroke(9);
        arrowHead(p, 50, 62, kPi / 2, 24);
        p.stroke(9);
        p.m(16, 62);
        p.l(16, 84);
        p.l(84, 84);
        p.l(84, 62);
        p.stroke(8);
        break;
    case Pictogram::Mark:
        p.circle(46, 54, 32);
        p.stroke(8);
        p.m(38, 38);
        p.l(62, 54);
        p.l(38, 70);
        p.close();
        p.fill();
        sparkle(p, 80, 18, 14);
        p.fill();
        break;
    case Pictogram::Skip:
        p.m(14, 26);
        p.l(44, 50);
        p.l(14, 74);
        p.close();
        p.m(44, 26);
        p.l(74, 50);
        p.l(44, 74);
        p.close();
        p.fill();
        p.rect(76, 26, 10, 48, 4);
        p.fill();
        break;
    case Pictogram::Body:
        p.circle(50, 17, 11);
        p.fill();
        p.m(34, 34);
        p.l(66, 34);
        p.l(70, 60);
        p.l(60, 60);
        p.l(58, 90);
        p.l(42, 90);
        p.l(40, 60);
        p.l(30, 60);
        p.close();
        p.fill();
        break;
    case Pictogram::FaceScan:
        for (int i = 0; i < 4; ++i) {
            // The signs point from each corner towards the middle. Bits of i choose the corner: 0
            // is the top left (12, 12), 1 the top right, 2 the bottom left and 3 the bottom right.
            const double sx = i % 2 == 0 ? 1 : -1, sy = i < 2 ? 1 : -1;
            const double x = 50 - 38 * sx, y = 50 - 38 * sy;
            // For corner 0 the bracket runs from (12, 30) up to (12, 18), bends to (18, 12) and
            // ends at (30, 12). The signs mirror the same steps for the others.
            p.m(x, y + 18 * sy);
            p.l(x, y + 6 * sy);
            p.c(x, y + 2 * sy, x + 2 * sx, y, x + 6 * sx, y);
            p.l(x + 18 * sx, y);
        }
        p.stroke(7);
        p.circle(38, 44, 5);
        p.circle(62, 44, 5);
        p.fill();
        // Angles between 0 and pi lie below the centre, so this arc is a smile. The fill just
        // before emptied the path, so no line leads to it.
        p.arc(50, 54, 15, 0.2 * kPi, 0.8 * kPi);
        p.stroke(7);
        break;
    case Pictogram::Hair:
        // Shoulder-length hair flaring at the ends, a side-swept fringe, the face cut out.
        p.m(50, 8);
        p.c(80, 8, 90, 30, 87, 56);
        p.l(92, 88);
        p.c(82, 92, 72, 90, 66, 84);
        p.l(34, 84);
        p.c(28, 90, 18, 92, 8, 88);
        p.l(13, 56);
        p.c(10, 30, 20, 8, 50, 8);
        p.close();
        p.fill();
        p.cut([&] {
            cairo_save(p.cr);
            // The scale turns the circle into an ellipse 24 units to each side and 26.88 up and
            // down. Restoring the transform before the fill doesn't alter the path, since cairo
            // keeps points already added where they are.
            cairo_translate(p.cr, 50, 58);
            cairo_scale(p.cr, 1, 1.12);
            cairo_new_path(p.cr);
            cairo_arc(p.cr, 0, 0, 24, 0, 2 * kPi);
            cairo_restore(p.cr);
            p.fill();
        });
        // The fringe and eyes must follow the cut: they lie partly or wholly in the face opening
        // and would be erased if drawn earlier.
        p.m(25, 52);
        p.c(26, 28, 52, 20, 72, 30);
        p.c(78, 34, 78, 46, 76, 54);
        p.c(66, 40, 50, 36, 36, 44);
        p.c(31, 47, 27, 50, 25, 52);
        p.close();
        p.fill();
        p.circle(41, 62, 3.5);
        p.circle(59, 62, 3.5);
        p.fill();
        break;
    case Pictogram::Face:
        p.m(50, 12);
        p.c(74, 12, 84, 32, 84, 50);
        p.c(84, 74, 66, 90, 50, 90);
        p.c(34, 90, 16, 74, 16, 50);
        p.c(16, 32, 26, 12, 50, 12);
        p.close();
        p.stroke(7);
        p.circle(37, 46, 5);
        p.circle(63, 46, 5);
        p.fill();
        p.arc(50, 58, 14, 0.2 * kPi, 0.8 * kPi);
        p.stroke(7);
        break;
    case Pictogram::Glasses:
        p.circle(29, 54, 17);
        p.circle(71, 54, 17);
        p.stroke(7);
        p.m(44, 50);
        p.c(47, 44, 53, 44, 56, 50);
        p.m(12, 50);
        p.l(6, 36);
        p.m(88, 50);
        p.l(94, 36);
        p.stroke(7);
        break;
    case Pictogram::Suit:
        p.m(30, 14);
        p.l(50, 30);
        p.l(70, 14);
        p.l(88, 26);
        p.l(80, 46);
        p.l(72, 42);
        p.l(72, 88);
        p.l(28, 88);
        p.l(28, 42);
        p.l(20, 46);
        p.l(12, 26);
        p.close();
        p.m(50, 34);
        p.l(44, 88);
        p.l(56, 88);
        p.close();
        p.fillHoles();
        // These buttons are filled after the even-odd pass, so they show inside the opening that
        // the triangle left down the front.
        p.circle(50, 56, 3.5);
        p.circle(50, 70, 3.5);
        p.fill();
        break;
    case Pictogram::Coat:
        p.m(34, 16);
        p.c(40, 26, 60, 26, 66, 16);
        p.l(90, 30);
        p.l(80, 48);
        p.l(70, 42);
        p.l(70, 86);
        p.l(30, 86);
        p.l(30, 42);
        p.l(20, 48);
        p.l(10, 30);
        p.close();
        p.fill();
        break;
    case Pictogram::Pants:
        p.m(26, 12);
        p.l(74, 12);
        p.l(80, 88);
        p.l(58, 88);
        p.l(50, 40);
        p.l(42, 88);
        p.l(20, 88);
        p.close();
        p.fill();
        break;
    case Pictogram::Shoes:
        p.m(10, 44);
        p.l(40, 40);
        p.c(48, 52, 60, 58, 78, 60);
        p.c(90, 62, 92, 70, 92, 74);
        p.l(92, 78);
        p.l(10, 78);
        p.close();
        p.fill();
        p.cut([&] {
            // Clears a strip from y = 70 to 74, which splits off the lowest 4 units as a sole.
            p.rect(10, 70, 82, 4);
            p.fill();
        });
        break;
    case Pictogram::Scenery:
        p.rect(10, 16, 80, 68, 12);
        p.stroke(7);
        p.m(16, 76);
        p.l(38, 44);
        p.l(52, 62);
        p.l(64, 50);
        p.l(84, 76);
        p.close();
        p.fill();
        p.circle(68, 32, 6);
        p.fill();
        break;
    case Pictogram::Motion:
        p.circle(58, 16, 9);
        p.fill();
        p.m(34, 38);
        p.l(50, 30);
        p.l(64, 36);
        p.l(76, 50);
        // Going back to (50, 30), and later to (46, 56), starts further limbs from the shoulder
        // and the hip, so one stroke joins the whole figure.
        p.m(50, 30);
        p.l(46, 56);
        p.l(62, 70);
        p.l(60, 90);
        p.m(46, 56);
        p.l(32, 72);
        p.l(16, 72);
        p.stroke(9);
        p.m(8, 30);
        p.l(22, 30);
        p.m(4, 44);
        p.l(18, 44);
        p.stroke(5);
        break;
    case Pictogram::Text:
        p.m(18, 22);
        p.l(18, 16);
        p.l(82, 16);
        p.l(82, 22);
        p.m(50, 16);
        p.l(50, 84);
        p.m(38, 84);
        p.l(62, 84);
        p.stroke(10);
        break;
    case Pictogram::Gif:
        p.rect(6, 20, 88, 60, 14);
        p.stroke(7);
        p.word("GIF", 50, 50, 34);
        break;
    case Pictogram::Chat:
        p.m(40, 14);
        p.c(62, 14, 76, 26, 76, 40);
        p.c(76, 54, 62, 66, 40, 66);
        p.c(36, 66, 32, 66, 28, 64);
        p.l(14, 72);
        p.l(18, 58);
        p.c(8, 52, 4, 46, 4, 40);
        p.c(4, 26, 18, 14, 40, 14);
        p.close();
        p.fill();
        p.cut([&] {
            p.circle(28, 40, 5);
            p.circle(52, 40, 5);
            p.fill();
        });
        p.m(60, 72);
        p.c(64, 80, 74, 84, 82, 82);
        p.l(92, 88);
        p.l(90, 78);
        p.c(96, 72, 96, 62, 92, 56);
        p.stroke(7);
        break;
    case Pictogram::Timeline:
        p.circle(50, 50, 38);
        p.stroke(7);
        // Six lines, 60 degrees apart, run from radius 14 to the ring at radius 38. Each outer end
        // is turned on by 0.9 radians, which slants the lines like shutter blades: the first goes
        // from (64, 50) to about (73.6, 79.8).
        for (int i = 0; i < 6; ++i) {
            const double a = i * kPi / 3;
            const double x0 = 50 + 14 * std::cos(a), y0 = 50 + 14 * std::sin(a);
            const double x1 = 50 + 38 * std::cos(a + 0.9), y1 = 50 + 38 * std::sin(a + 0.9);
            p.m(x0, y0);
            p.l(x1, y1);
        }
        p.stroke(6);
        break;
    case Pictogram::ZoomIn:
    case Pictogram::ZoomOut:
        p.circle(42, 42, 26);
        p.stroke(8);
        p.m(62, 62);
        p.l(86, 86);
        p.stroke(12);
        p.m(30, 42);
        p.l(54, 42);
        // Both zoom icons share the lens, handle and horizontal bar; the upright bar turns the
        // minus into a plus.
        if (what == Pictogram::ZoomIn) {
            p.m(42, 30);
            p.l(42, 54);
        }
        p.stroke(7);
        break;
    case Pictogram::RotateLeft:
        // The end angle is below the start, so the arc runs anticlockwise over the top and stops
        // at the left, (20, 56), with the head pointing down. RotateRight is its mirror image.
        circularArrow(p, 50, 56, 30, kPi * 0.1, -kPi * 1.0);
        break;
    case Pictogram::RotateRight:
        circularArrow(p, 50, 56, 30, kPi * 0.9, kPi * 2.0);
        break;
    case Pictogram::Female:
        p.circle(50, 38, 22);
        p.stroke(9);
        p.m(50, 60);
        p.l(50, 90);
        p.m(36, 76);
        p.l(64, 76);
        p.stroke(9);
        break;
    case Pictogram::Male:
        p.circle(42, 58, 24);
        p.stroke(9);
        p.m(59, 41);
        p.l(84, 16);
        p.m(62, 16);
        p.l(84, 16);
        p.l(84, 38);
        p.stroke(9);
        break;
    case Pictogram::Link:
        cairo_save(p.cr);
        cairo_translate(p.cr, 50, 50);
        cairo_rotate(p.cr, -kPi / 4);
        // In the turned frame the two capsules span x = -44 to 6 and -6 to 44, so they overlap by
        // 12 units like chain links. The stroke has to come before the restore only in so far as
        // the path is built here; its width isn't changed by the rotation.
        p.rect(-44, -14, 50, 28, 14);
        p.rect(-6, -14, 50, 28, 14);
        p.stroke(8);
        cairo_restore(p.cr);
        break;
    case Pictogram::Smile:
        p.circle(50, 50, 40);
        p.circle(36, 40, 6);
        p.circle(64, 40, 6);
        p.fillHoles();
        p.cut([&] {
            cairo_new_path(p.cr);
            p.arc(50, 52, 22, 0.15 * kPi, 0.85 * kPi);
            p.stroke(8);
        });
        break;
    case Pictogram::Sparkle:
        sparkle(p, 46, 54, 36);
        p.fill();
        sparkle(p, 80, 18, 14);
        p.fill();
        break;
    case Pictogram::ChevronUp:
        p.m(20, 64);
        p.l(50, 34);
        p.l(80, 64);
        p.stroke(12);
        break;
    case Pictogram::ChevronDown:
        p.m(20, 36);
        p.l(50, 66);
        p.l(80, 36);
        p.stroke(12);
        break;
    case Pictogram::ChevronLeft:
        p.m(64, 20);
        p.l(34, 50);
        p.l(64, 80);
        p.stroke(12);
        break;
    case Pictogram::ChevronRight:
        p.m(36, 20);
        p.l(66, 50);
        p.l(36, 80);
        p.stroke(12);
        break;
    case Pictogram::Cross:
        p.m(26, 26);
        p.l(74, 74);
        p.m(74, 26);
        p.l(26, 74);
        p.stroke(13);
        break;
    case Pictogram::Check:
        p.m(20, 52);
        p.l(42, 74);
        p.l(82, 28);
        p.stroke(12);
        break;
    case Pictogram::Palette:
        p.m(50, 10);
        p.c(76, 10, 92, 28, 92, 46);
        p.c(92, 62, 78, 66, 68, 64);
        p.c(58, 62, 54, 70, 58, 78);
        p.c(62, 86, 56, 92, 48, 90);
        p.c(24, 88, 8, 70, 8, 48);
        p.c(8, 26, 26, 10, 50, 10);
        p.close();
        p.circle(30, 46, 7);
        p.circle(40, 26, 7);
        p.circle(62, 26, 7);
        p.circle(76, 44, 6);
        p.fillHoles();
        break;
    case Pictogram::Outline:
        cairo_save(p.cr);
        p.word("A", 50, 52, 78);
        cairo_restore(p.cr);
        break;
    case Pictogram::Horizontal:
        p.m(12, 50);
        p.l(88, 50);
        p.stroke(8);
        // Both heads go into one path and are stroked together; their tips lie 2 units beyond the
        // ends of the line.
        arrowHead(p, 10, 50, kPi, 18);
        arrowHead(p, 90, 50, 0, 18);
        p.stroke(8);
        break;
    case Pictogram::Vertical:
        p.m(50, 12);
        p.l(50, 88);
        p.stroke(8);
        arrowHead(p, 50, 10, -kPi / 2, 18);
        arrowHead(p, 50, 90, kPi / 2, 18);
        p.stroke(8);
        break;
    }
}

}  // namespace

void drawPictogram(cairo_t* cr, Pictogram p, double cx, double cy, double size, Rgb colour, double alpha)
{
    // Pictograms cut holes with DEST_OUT; drawing them in a group keeps those holes from
    // piercing whatever lies beneath on the canvas.
    cairo_save(cr);
    // The group also lets overlapping strokes and fills merge at full strength, so a
    // half-transparent icon shows no darker patches where its parts overlap.
    cairo_push_group(cr);
    // Maps (50, 50) to (cx, cy). With size 40 and centre (40, 38) the box starts at (20, 18) and
    // one unit becomes 0.4. The size must not be zero: cairo rejects a zero scale and puts the
    // context into an error state.
    cairo_translate(cr, cx - size / 2, cy - size / 2);
    cairo_scale(cr, size / 100, size / 100);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // The colour is opaque here because alpha is applied once, to the finished group.
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, 1);
    // Discards whatever path the caller had under way. Save and restore don't cover the path, so
    // it isn't there after the call either.
    cairo_new_path(cr);
    Pen pen { cr };
    draw(pen, p);
    // Popping the group also brings back the transform from before the push, so the paint lands in
    // the caller's coordinates. The outer restore then gives the caller its own source back.
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace tovira::assets
