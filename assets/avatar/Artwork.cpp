/*
 * Paints the avatar's pictures with cairo: skin, face masks, hair, cloth, glasses, backdrops and
 * small effects. Most painters build a Canvas, lay shapes on it from back to front, so that later
 * ones cover earlier ones, and convert the result to an rt::Image; the soft masks are computed
 * pixel by pixel instead. Colours are 0xRRGGBB numbers, and coordinates have y pointing down. No
 * changing state is shared between calls: random detail comes from a locally seeded generator, so
 * equal arguments give equal pictures. Face pictures and masks rely on matching centres and sizes,
 * so their numbers must change together.
 */
#include "Artwork.h"

#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovira::assets {

namespace {

constexpr double kTau = 2.0 * M_PI;

// Blends each 8-bit channel separately, dropping whatever lies above bit 23. t must stay within 0
// to 1: channel 200 blended towards 255 with t = 1.5 would give about 283, which no longer fits in
// 8 bits and would spill into the next channel.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Below 1 the factor darkens towards black, above 1 it lightens towards white, and f must lie
// between 0 and 2. Red 255 at f = 0.82 becomes 209; a channel of 128 at f = 1.5 becomes 192,
// halfway to white.
std::uint32_t shade(std::uint32_t c, double f) { return f < 1.0 ? mix(c, 0x000000, 1.0 - f) : mix(c, 0xFFFFFF, f - 1.0); }

// Small deterministic generator so every build paints the same pixels.
struct Lcg {
    std::uint32_t state;
    double next()
    {
        // The unsigned arithmetic wraps modulo 2^32, which the sequence depends on. Each call
        // advances the state, so adding, removing or reordering a draw changes every later value
        // taken from the same generator.
        state = state * 1664525u + 1013904223u;
        // Drops the low 8 bits and divides the remaining 24-bit number by 2^24, giving a value
        // from 0 up to but not including 1.
        return static_cast<double>(state >> 8) / 16777216.0;
    }
};

// Copies an RGBA image into a new cairo surface. The caller owns the result and must release it
// with cairo_surface_destroy, as scaled and onBackdrop do.
cairo_surface_t* surfaceOf(const rt::Image& img)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y) {
        // Rows are found through the stride because cairo may pad them beyond width * 4 bytes.
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = img.pixel(x, y);
            unsigned a = p[3];
            // Cairo's ARGB32 format wants colours already multiplied by alpha. Adding 127 rounds
            // to the nearest value: 200 at alpha 128 becomes 100, and a colour can't end up above
            // its alpha.
            auto pm = [a](unsigned v) { return (v * a + 127) / 255; };
            row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    // The pixels were written behind cairo's back, so it has to be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(s);
    return s;
}

// Per-pixel soft ellipse alpha: opaque inside, a short ramp at the rim.
double ellipseAlpha(double x, double y, double cx, double cy, double rx, double ry, double feather)
{
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    double r = std::sqrt(dx * dx + dy * dy);
    // The ramp lies inside the rim and its width is a fraction of the radius. With feather 0.06,
    // alpha is 1 up to r = 0.94, one half at r = 0.97 and 0 from r = 1 outwards.
    return std::clamp((1.0 - r) / feather, 0.0, 1.0);
}

// `mirrored` is set for the eye on the left of the picture. It flips the iris shift and the
// lashes, so that both point away from the nose.
void drawEye(Canvas& c, double x, double y, char sex, bool mirrored)
{
    cairo_t* cr = c.cr();
    c.ellipse(x, y, 30, 36);
    c.setColour(0xFFFFFF);
    // Filling with preserve keeps the path, so the outline stroke below follows the same ellipse;
    // a plain fill would leave nothing to stroke.
    cairo_fill_preserve(cr);
    c.setColour(0x3A2A22);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    c.ellipse(x + (mirrored ? -3 : 3), y + 4, 21, 25);
    c.setColour(sex == 'w' ? 0x6A3E2A : 0x4A3226);
    cairo_fill(cr);
    c.ellipse(x + (mirrored ? -3 : 3), y + 5, 11, 13);
    c.setColour(0x1A1210);
    cairo_fill(cr);
    // The glint is not mirrored: it sits 7 pixels left of the iris centre in both eyes (-10
    // against -3, -4 against 3), so the light seems to come from one side. The small glint below
    // sits 7 to the right likewise.
    c.ellipse(x + (mirrored ? -10 : -4), y - 6, 7, 8);
    c.setColour(0xFFFFFF);
    cairo_fill(cr);
    c.ellipse(x + (mirrored ? 4 : 10), y + 12, 3.5, 3.5);
    cairo_fill(cr);
    if (sex == 'w') {
        // Upper lash line and three lashes at the outer corner.
        double side = mirrored ? -1.0 : 1.0;
        c.setColour(0x2A1A14);
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        // With y pointing down, angles from pi to 2 pi run over the top of the circle, so this arc
        // follows the upper lid.
        cairo_arc(cr, x, y + 6, 34, M_PI * 1.12, M_PI * 1.88);
        cairo_stroke(cr);
        for (int k = 0; k < 3; ++k) {
            // The two start angles mirror each other about the vertical: 1.22 pi points up and
            // left, 1.78 pi up and right. Each further lash moves 0.07 pi down towards the outer
            // corner.
            double a = (mirrored ? M_PI * (1.22 - 0.07 * k) : M_PI * (1.78 + 0.07 * k));
            double px = x + 34 * std::cos(a), py = y + 6 + 34 * std::sin(a);
            cairo_move_to(cr, px, py);
            cairo_line_to(cr, px + side * 12, py - 10 + 3 * k);
            cairo_set_line_width(cr, 4);
            cairo_stroke(cr);
        }
    }
}

// Draws on top of the skin already on the canvas, so headTexture calls it last. All offsets are
// taken from kFaceCx, with `side` as -1 or 1 to mirror them.
void drawFeatures(Canvas& c, char sex, int style)
{
    cairo_t* cr = c.cr();
    const double cx = Artwork::kFaceCx;
    // Style varies the eye distance in three steps: the remainders 0, 1 and 2 put each eye 72, 75
    // or 78 pixels from the centre line.
    double eyeY = 272, eyeDx = 72 + (style % 3) * 3;
    // Blush
    for (double side : {-1.0, 1.0}) {
        // The gradient fades to alpha 0 at radius 42 and cairo repeats that last stop outside it,
        // so painting the whole canvas tints only the cheek.
        cairo_pattern_t* p = cairo_pattern_create_radial(cx + side * 112, 352, 0, cx + side * 112, 352, 42);
        double a = sex == 'w' ? 0.45 : 0.22;
        cairo_pattern_add_color_stop_rgba(p, 0, 1.0, 0.55, 0.6, a);
        cairo_pattern_add_color_stop_rgba(p, 1, 1.0, 0.55, 0.6, 0.0);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
    }
    drawEye(c, cx - eyeDx, eyeY, sex, true);
    drawEye(c, cx + eyeDx, eyeY, sex, false);
    // Brows in the hair colour, shaped per style.
    c.setColour(shade(Artwork::hairColour(sex, 1 + style % 3), 0.8));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, sex == 'w' ? 8 : 13);
    // Odd styles place the brows 6 pixels further down, as y grows downwards.
    double lift = (style % 2) ? 6 : 0;
    for (double side : {-1.0, 1.0}) {
        double bx = cx + side * eyeDx;
        // Subtracting side * 32 starts each brow at its end near the nose, and the curve then runs
        // outwards.
        cairo_move_to(cr, bx - side * 32, 214 + lift);
        cairo_curve_to(cr, bx - side * 14, 198 + lift, bx + side * 14, 196 + lift, bx + side * 34, 212 + lift);
        cairo_stroke(cr);
    }
    // Nose
    c.setColour(shade(Artwork::skinTone(sex), 0.82));
    cairo_set_line_width(cr, 5);
    cairo_move_to(cr, cx - 9, 330);
    cairo_curve_to(cr, cx - 4, 340, cx + 4, 340, cx + 9, 330);
    cairo_stroke(cr);
    // Open smile; the teeth and tongue models sit on it.
    double w = sex == 'w' ? 36 : 40;
    // Two curves joining the same corners make a crescent. At the middle the upper edge reaches y
    // = 384 and the lower one y = 403.5, so the opening is about 20 pixels high there.
    cairo_move_to(cr, cx - w, 378);
    cairo_curve_to(cr, cx - w * 0.6, 412, cx + w * 0.6, 412, cx + w, 378);
    cairo_curve_to(cr, cx + w * 0.4, 386, cx - w * 0.4, 386, cx - w, 378);
    cairo_close_path(cr);
    c.setColour(0x8A2E34);
    cairo_fill_preserve(cr);
    c.setColour(sex == 'w' ? 0xD0506A : 0x9A4A40);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    c.ellipse(cx, 398, w * 0.45, 7);
    c.setColour(0xE87888);
    cairo_fill(cr);
}

// Shared by headTexture and earOverlay, so the overlay's ears fall on the same pixels as those
// painted into the head picture.
void drawEars(Canvas& c, char sex, bool withNeck)
{
    cairo_t* cr = c.cr();
    std::uint32_t skin = Artwork::skinTone(sex);
    for (double side : {-1.0, 1.0}) {
        double x = Artwork::kFaceCx + side * 203, y = 292;
        c.ellipse(x, y, 26, 42);
        c.setColour(shade(skin, 0.97));
        cairo_fill_preserve(cr);
        c.setColour(shade(skin, 0.85));
        cairo_set_line_width(cr, 3);
        cairo_stroke(cr);
        c.ellipse(x, y + 2, 12, 24);
        c.setColour(shade(skin, 0.86));
        cairo_fill(cr);
    }
    // The neck shade covers only the bottom 24 rows, growing from transparent at y = 488 to 14% at
    // y = 512.
    if (withNeck) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 488, 0, 512);
        cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.0);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.55, 0.3, 0.2, 0.14);
        cairo_set_source(cr, p);
        cairo_rectangle(cr, 0, 488, 512, 24);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
}

// Outline of face style `style` in image coordinates (y down), as a closed path.
void facePath(Canvas& c, int style, double cx, double cy, double rx, double ry)
{
    cairo_t* cr = c.cr();
    // Drops any leftover path, which would otherwise be filled together with the face.
    cairo_new_path(cr);
    // Steps of 2 degrees; the last point, i = 180, falls on the first one before the path is
    // closed.
    for (int i = 0; i <= 180; ++i) {
        double t = kTau * i / 180.0;
        glm::vec3 d(static_cast<float>(std::cos(t)), static_cast<float>(-std::sin(t)), 0.0f);
        // headShape expects y up and a unit vector, hence the flipped sine and the normalising.
        // The fixed depth 0.6 limits the sideways and vertical parts to about 0.857. For style 4
        // the chin factor is 1 - 0.13 * 0.857^3, about 0.918, so a radius of 172 shrinks to about
        // 158.
        double k = Artwork::headShape(style, glm::normalize(glm::vec3(d.x, d.y, 0.6f)));
        double x = cx + rx * std::cos(t) * k, y = cy + ry * std::sin(t) * k;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The engine draws unlit, so round parts carry their shading in the picture: u runs
// around the part with its front at u = 0.5, so the sides and the back are darker.
rt::Image roundShaded(rt::Image img)
{
    for (int x = 0; x < img.width; ++x) {
        double u = (x + 0.5) / img.width;
        // Clamping at 0 gives the whole back half one tone, and keeps pow from getting a negative
        // base, which would yield NaN with the exponent 0.6.
        double front = std::max(0.0, std::cos(kTau * (u - 0.5)));
        // Runs from 1 at the front to 0.74 at the sides and back. At u = 1/3 the cosine is 0.5,
        // which gives about 0.91. Alpha is left alone below.
        double k = 0.74 + 0.26 * std::pow(front, 0.6);
        for (int y = 0; y < img.height; ++y) {
            std::uint8_t* p = img.pixel(x, y);
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = static_cast<std::uint8_t>(std::lround(p[ch] * k));
        }
    }
    return img;
}

// White pixels whose alpha is coverage(x, y) sampled at each pixel's centre.
template <class Coverage>
rt::Image whiteMask(int width, int height, Coverage coverage)
{
    rt::Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = img.pixel(x, y);
            px[0] = px[1] = px[2] = 255;
            // Coverage has to stay within 0 to 1, as the cast would wrap larger results: 1.2 gives
            // 306, stored as 50. Both users of this helper clamp their values.
            px[3] = static_cast<std::uint8_t>(std::lround(coverage(x + 0.5, y + 0.5) * 255.0));
        }
    return img;
}

}  // namespace

// Only 'w' is tested; any other character takes the second tone, and the same holds wherever sex
// picks a colour or shape here.
std::uint32_t Artwork::skinTone(char sex) { return sex == 'w' ? 0xFFDCC6 : 0xF2C8A6; }

std::uint32_t Artwork::hairColour(char sex, int style)
{
    static const std::uint32_t w[] = {0x6B3A22, 0x3A2418, 0xA04C24};
    static const std::uint32_t m[] = {0x2C2422, 0x5C3A24, 0xD0A452};
    // Styles outside 1 to 3 take the nearest entry, so 0 reads the first colour and 7 the last,
    // never past the table.
    int i = std::clamp(style, 1, 3) - 1;
    return sex == 'w' ? w[i] : m[i];
}

// Returns the factor that scales the head's radius in direction d, a unit vector with y up. Styles
// without a case, 1 among them, leave the radius unchanged.
float Artwork::headShape(int style, const glm::vec3& d)
{
    // Zero for the whole upper half, so the terms built on it alter the jaw but not the skull.
    float below = std::max(0.0f, -d.y);
    float side = std::abs(d.x);
    switch (style) {
    case 2: return 1.0f + 0.05f * d.y * d.y - 0.04f * side * side;           // oval
    case 3: return 1.0f + 0.06f * side * (1.0f - d.y * d.y);                 // wide cheeks
    case 4: return 1.0f - 0.13f * below * below * below;                    // pointed chin
    case 5: return 1.0f + 0.05f * std::pow(side, 4.0f) + 0.04f * below;     // square jaw
    // The bulge vanishes level with the centre and straight below it, and is strongest between.
    // With below 0.5 and side 0.8 it adds 0.09 * 0.5 * 0.5 * 2 * 0.8 = 0.036.
    case 6: return 1.0f + 0.09f * below * (1.0f - below) * 2.0f * side;      // chubby
    default: return 1.0f;
    }
}

rt::Image Artwork::headTexture(char sex, int style, bool withFeatures, bool withEars)
{
    Canvas c(512, 512);
    std::uint32_t skin = skinTone(sex);
    c.fillAll(skin);
    cairo_t* cr = c.cr();
    // Soft light in the middle of the face, darker towards the sides; (100, 100) keeps the reference tone.
    cairo_pattern_t* p = cairo_pattern_create_radial(kFaceCx, kFaceCy, 60, kFaceCx, kFaceCy, 300);
    // The light is full within radius 60 and gone at 60 + 0.55 * 240 = 192 pixels from the face
    // centre, so the skin further out is not lightened.
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.10);
    cairo_pattern_add_color_stop_rgba(p, 0.55, 1, 1, 1, 0.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    if (withFeatures) {
        // Cheeks turn away from the light towards the sides of the head.
        for (double side : {-1.0, 1.0}) {
            // Each gradient is transparent on the nose side of `inner`, so the two full-canvas
            // paints darken only their own outer strip.
            double edge = side < 0 ? 0.0 : 512.0, inner = kFaceCx + side * 150.0;
            cairo_pattern_t* g = cairo_pattern_create_linear(inner, 0, edge, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, 0.45, 0.22, 0.12, 0.0);
            cairo_pattern_add_color_stop_rgba(g, 1, 0.45, 0.22, 0.12, 0.22);
            cairo_set_source(cr, g);
            cairo_paint(cr);
            cairo_pattern_destroy(g);
        }
    }
    if (withEars)
        drawEars(c, sex, true);
    if (withFeatures)
        drawFeatures(c, sex, style);
    rt::Image img = c.toImage();
    // Written last, so that no gradient or rounding can change it: this pixel holds the exact skin
    // tone, such as 255, 220, 198 for 'w'. Its alpha stays as painted.
    std::uint8_t* ref = img.pixel(100, 100);
    ref[0] = static_cast<std::uint8_t>(skin >> 16);
    ref[1] = static_cast<std::uint8_t>(skin >> 8);
    ref[2] = static_cast<std::uint8_t>(skin);
    return img;
}

rt::Image Artwork::faceMask3d(char)
{
    // The 576-wide frame shifts the face centre by kFrameOffset; faceFrame uses the same centre
    // and radii, so its ring follows the edge of this mask.
    return whiteMask(576, 573, [](double x, double y) {
        return ellipseAlpha(x, y, kFaceCx + kFrameOffset, kFaceCy, kFaceRx, kFaceRy, 0.06);
    });
}

rt::Image Artwork::faceFrame(char sex)
{
    Canvas c(576, 573);
    cairo_t* cr = c.cr();
    std::uint32_t theme = sex == 'w' ? 0xD62575 : 0x159BC8;
    // The white ring is 10 wide on radii enlarged by 4, so it spans from 1 pixel inside the mask's
    // rim to 9 outside. The thinner dashed ring goes over it and needs its path built again,
    // because stroking clears it.
    c.ellipse(kFaceCx + kFrameOffset, kFaceCy, kFaceRx + 4, kFaceRy + 4);
    c.setColour(0xFFFFFF, 0.9);
    cairo_set_line_width(cr, 10);
    cairo_stroke(cr);
    c.ellipse(kFaceCx + kFrameOffset, kFaceCy, kFaceRx + 4, kFaceRy + 4);
    c.setColour(theme);
    cairo_set_line_width(cr, 4);
    double dash[] = {18.0, 10.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_stroke(cr);
    // Dashes stay set on the context, so they are switched off before the solid brackets.
    cairo_set_dash(cr, nullptr, 0, 0);
    // Corner brackets of the fitting frame.
    cairo_set_line_width(cr, 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int k = 0; k < 4; ++k) {
        // k % 2 picks the column and k / 2 the row, while sx and sy turn both arms inwards. For k
        // = 3 the corner is (556, 553), with arms ending at (556, 503) and (506, 553).
        double x = (k % 2) ? 556 : 20, y = (k / 2) ? 553 : 20;
        double sx = (k % 2) ? -1 : 1, sy = (k / 2) ? -1 : 1;
        cairo_move_to(cr, x, y + sy * 50);
        cairo_line_to(cr, x, y);
        cairo_line_to(cr, x + sx * 50, y);
    }
    c.setColour(theme);
    cairo_stroke(cr);
    return c.toImage();
}

rt::Image Artwork::halfMask(bool left)
{
    return whiteMask(512, 512, [left](double x, double) {
        // The two halves cross over between x = 236 and 276 and always add up to 1: at x = 246 the
        // left one is 0.75 and the right one 0.25.
        double t = std::clamp((x - 236.0) / 40.0, 0.0, 1.0);
        return left ? 1.0 - t : t;
    });
}

rt::Image Artwork::earOverlay(char sex)
{
    Canvas c(512, 512);
    drawEars(c, sex, true);
    return c.toImage();
}

rt::Image Artwork::teeth(bool upper)
{
    Canvas c(128, 64);
    cairo_t* cr = c.cr();
    int n = upper ? 6 : 5;
    // The row fills x = 4 to 124 whatever the count: six upper teeth of 20 pixels or five lower
    // ones of 24, each drawn 2 narrower to leave a gap.
    double w = 120.0 / n;
    for (int i = 0; i < n; ++i) {
        double x = 4 + i * w;
        c.roundedRect(x + 1, upper ? 4 : 18, w - 2, 42, 9);
        c.setColour(0xFFFFFF);
        cairo_fill_preserve(cr);
        c.setColour(0xD8D4CC);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    return c.toImage();
}

rt::Image Artwork::tongue()
{
    Canvas c(128, 64);
    c.fillAll(0x9A3040);
    cairo_t* cr = c.cr();
    c.ellipse(64, 40, 56, 30);
    c.setColour(0xE86C7C);
    cairo_fill(cr);
    cairo_move_to(cr, 64, 18);
    cairo_line_to(cr, 64, 52);
    c.setColour(0xC04C5C);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return c.toImage();
}

rt::Image Artwork::bodySkin(char sex)
{
    Canvas c(256, 256);
    std::uint32_t skin = skinTone(sex);
    c.verticalGradient(0, 256, shade(skin, 1.06), shade(skin, 0.98));
    cairo_paint(c.cr());
    return roundShaded(c.toImage());
}

rt::Image Artwork::logo()
{
    Canvas c(96, 32);
    cairo_t* cr = c.cr();
    c.roundedRect(1, 1, 94, 30, 15);
    c.setColour(0xD62575, 0.85);
    cairo_fill_preserve(cr);
    c.setColour(0xFFFFFF);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    c.ellipse(16, 16, 8, 8);
    c.setColour(0xFFE066);
    cairo_fill(cr);
    c.centredText("Tovira", 54, 22, 16, 0xFFFFFF);
    return c.toImage();
}

rt::Image Artwork::faceMask2d(char, int style)
{
    // Opaque face shape inside the 409-pixel strip at column 83: centre (288, 224), the
    // head texture's face ellipse scaled by 0.8.
    Canvas c(576, 573);
    cairo_t* cr = c.cr();
    // Only the outline depends on the style. For style 1 it is a plain ellipse whose top lies at y
    // = 224 - 172 = 52.
    facePath(c, style, 288.0, 224.0, 141.0, 172.0);
    c.setColour(0xFFFFFF);
    cairo_fill(cr);
    // The cut stops at the hairline, so on the face plane the hair's fringe stays in view.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // The clear operator erases to transparent whatever the source colour. The lower edge of this
    // shape is y = 92 at the sides and 112 at the middle, which takes 60 rows off the top of a
    // style 1 face there.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 576, 0);
    cairo_line_to(cr, 576, 92);
    cairo_curve_to(cr, 400, 92, 380, 112, 288, 112);
    cairo_curve_to(cr, 196, 112, 176, 92, 0, 92);
    cairo_close_path(cr);
    cairo_fill(cr);
    return c.toImage();
}

rt::Image Artwork::overlayPicture(char sex)
{
    Canvas c(576, 573);
    cairo_t* cr = c.cr();
    std::uint32_t skin = skinTone(sex), hair = hairColour(sex, 1);
    std::uint32_t theme = sex == 'w' ? 0xD62575 : 0x159BC8;
    // Shoulders and neck
    cairo_move_to(cr, 60, 573);
    cairo_curve_to(cr, 80, 470, 200, 450, 250, 430);
    cairo_line_to(cr, 326, 430);
    cairo_curve_to(cr, 376, 450, 496, 470, 516, 573);
    cairo_close_path(cr);
    c.setColour(theme);
    cairo_fill(cr);
    c.roundedRect(248, 360, 80, 90, 20);
    c.setColour(shade(skin, 0.92));
    cairo_fill(cr);
    // Ears and head
    for (double side : {-1.0, 1.0}) {
        c.ellipse(288 + side * 158, 236, 22, 36);
        c.setColour(skin);
        cairo_fill(cr);
    }
    c.ellipse(288, 224, 160, 192);
    c.setColour(skin);
    cairo_fill(cr);
    // Hair cap over the top
    cairo_new_path(cr);
    // The arc goes over the top from (106, 210) to (470, 210), and the two curves return as the
    // hairline, passing y = 90 at the middle. Hair comes after the head so that it covers the
    // forehead.
    cairo_arc(cr, 288, 210, 182, M_PI * 1.0, M_PI * 2.0);
    cairo_curve_to(cr, 470, 260, 450, 120, 288, 90);
    cairo_curve_to(cr, 126, 120, 106, 260, 106, 210);
    cairo_close_path(cr);
    c.setColour(hair);
    cairo_fill(cr);
    if (sex == 'w') {
        for (double side : {-1.0, 1.0}) {
            c.roundedRect(side < 0 ? 96 : 420, 200, 60, 260, 30);
            c.setColour(hair);
            cairo_fill(cr);
        }
    }
    return c.toImage();
}

rt::Image Artwork::eyeGuide(char sex)
{
    Canvas c(576, 573);
    cairo_t* cr = c.cr();
    double dash[] = {10.0, 8.0};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, 4);
    for (double side : {-1.0, 1.0}) {
        c.ellipse(288 + side * 58, 218, 28, 20);
        c.setColour(0xFFFFFF, 0.9);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, 250, 318);
    cairo_curve_to(cr, 270, 334, 306, 334, 326, 318);
    c.setColour(sex == 'w' ? 0xF7B3D2 : 0xA8E4F5, 0.9);
    cairo_stroke(cr);
    // Back to solid lines for the two short centre marks.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_move_to(cr, 288, 120);
    cairo_line_to(cr, 288, 140);
    cairo_move_to(cr, 288, 380);
    cairo_line_to(cr, 288, 400);
    c.setColour(0xFFFFFF, 0.7);
    cairo_stroke(cr);
    return c.toImage();
}

rt::Image Artwork::facePlaneCut(char sex)
{
    // 512 * 0.8 is 409.6, so the head is scaled to 410 and the loop below reads 409 of its columns
    // and rows, staying inside the image.
    rt::Image face = scaled(headTexture(sex, 1, true, true), 410, 410, false);
    rt::Image mask = faceMask2d(sex, 1);
    rt::Image cut(409, 409);
    // 288 - 204.8 = 83.2 is cut to 83, so mask columns 83 to 491 line up with face columns 0 to
    // 408. Rows match without an offset.
    int x0 = static_cast<int>(576 / 2.0 - 204.8);
    for (int y = 0; y < 409; ++y)
        for (int x = 0; x < 409; ++x) {
            std::uint8_t* o = cut.pixel(x, y);
            const std::uint8_t* f = face.pixel(x, y);
            o[0] = f[0];
            o[1] = f[1];
            o[2] = f[2];
            // Only the mask's alpha is taken. The face's own alpha is ignored, and its colours are
            // copied even where the result is transparent.
            o[3] = mask.pixel(x0 + x, y)[3];
        }
    return cut;
}

rt::Image Artwork::hair(char sex, int style)
{
    Canvas c(256, 256);
    cairo_t* cr = c.cr();
    std::uint32_t base = hairColour(sex, style);
    c.verticalGradient(0, 256, shade(base, 1.12), shade(base, 0.85));
    cairo_paint(cr);
    // Sex and style both enter the seed, so each combination has its own strands, repeated on
    // every call: 'w' with style 1 starts from 119 * 131 + 17 = 15606.
    Lcg rng{static_cast<std::uint32_t>(sex * 131 + style * 17)};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 90; ++i) {
        // Each strand uses three draws in a fixed order: position, width and tone. The tone spans
        // 0.75 to 1.2, so strands are both darker and lighter than the base.
        double x = rng.next() * 256, w = 1.5 + rng.next() * 2.5;
        double tone = 0.75 + rng.next() * 0.45;
        cairo_move_to(cr, x, 0);
        cairo_curve_to(cr, x + 8 * std::sin(i), 90, x - 8 * std::cos(i), 170, x + 4, 256);
        c.setColour(shade(base, tone), 0.55);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }
    // Glossy band
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 40, 0, 90);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, 0, 40, 256, 50);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    return roundShaded(c.toImage());
}

rt::Image Artwork::cloth(Pattern pattern, std::uint32_t base, std::uint32_t accent, int size)
{
    Canvas c(size, size);
    cairo_t* cr = c.cr();
    // Patterns are laid out on a 256-unit tile of eight 32-unit cells, and s fits them to the real
    // size; at size 64 a 12-unit stripe is 3 pixels wide.
    double s = size / 256.0;
    c.verticalGradient(0, size, shade(base, 1.05), shade(base, 0.92));
    cairo_paint(cr);
    switch (pattern) {
    case Pattern::Stripes:
        for (int i = 0; i < 8; ++i) {
            cairo_rectangle(cr, 0, (i * 32 + 10) * s, size, 12 * s);
        }
        c.setColour(accent);
        cairo_fill(cr);
        break;
    case Pattern::Dots:
        // Odd rows move half a cell, 16 units, to the right, which staggers the dots.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                c.ellipse((x * 32 + 16 + (y % 2) * 16) * s, (y * 32 + 16) * s, 6 * s, 6 * s);
        c.setColour(accent);
        cairo_fill(cr);
        break;
    case Pattern::Check:
        // All bars go into one path and are filled once, so the crossings keep the 0.45 opacity.
        // Filling them separately would make the crossings denser, about 0.70.
        for (int i = 0; i < 8; ++i) {
            cairo_rectangle(cr, (i * 32) * s, 0, 12 * s, size);
            cairo_rectangle(cr, 0, (i * 32) * s, size, 12 * s);
        }
        c.setColour(accent, 0.45);
        cairo_fill(cr);
        break;
    case Pattern::Denim: {
        // The seed is fixed, so the threads lie in the same places for every colour, and their
        // positions and lengths scale with the size.
        Lcg rng{7u};
        for (int i = 0; i < 400; ++i) {
            double x = rng.next() * size, y = rng.next() * size;
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 6 * s, y + 6 * s);
        }
        c.setColour(accent, 0.35);
        cairo_set_line_width(cr, 1.5 * s);
        cairo_stroke(cr);
        break;
    }
    case Pattern::Sole:
        cairo_rectangle(cr, 0, 200 * s, size, 56 * s);
        c.setColour(0xF4F4F0);
        cairo_fill(cr);
        cairo_rectangle(cr, 0, 194 * s, size, 6 * s);
        c.setColour(accent);
        cairo_fill(cr);
        break;
    case Pattern::Plain:
        break;
    }
    return roundShaded(c.toImage());
}

rt::Image Artwork::glasses(char sex, int style)
{
    Canvas c(256, 128);
    cairo_t* cr = c.cr();
    bool sun = style == 2;
    std::uint32_t frame = sex == 'w' ? (sun ? 0x7A2A8A : 0xD62575) : (sun ? 0x1A4A8A : 0x202020);
    for (double side : {-1.0, 1.0}) {
        // Lens centres are x = 62 and 194. The rectangular lenses end at 110 and begin at 146,
        // exactly where the bridge drawn afterwards starts and stops.
        double x = 128 + side * 66, y = 60;
        if (sex == 'w')
            c.ellipse(x, y, 46, 40);
        else
            c.roundedRect(x - 48, y - 36, 96, 72, 16);
        if (sun)
            c.setColour(0x202838, 0.75);
        else
            c.setColour(0xDDF2FF, 0.28);
        cairo_fill_preserve(cr);
        c.setColour(frame);
        cairo_set_line_width(cr, 8);
        cairo_stroke(cr);
        // Lens gleam
        cairo_move_to(cr, x - 26, y - 12);
        cairo_line_to(cr, x - 12, y - 26);
        c.setColour(0xFFFFFF, 0.7);
        cairo_set_line_width(cr, 5);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, 110, 54);
    cairo_curve_to(cr, 120, 44, 136, 44, 146, 54);
    c.setColour(frame);
    cairo_set_line_width(cr, 7);
    cairo_stroke(cr);
    return c.toImage();
}

rt::Image Artwork::background(bool wide)
{
    int w = wide ? 1024 : 512, h = wide ? 512 : 1024;
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    // Everything below is placed from this line: about y = 317 in the 1024 x 512 picture and y =
    // 563 in the 512 x 1024 one.
    double horizon = h * (wide ? 0.62 : 0.55);
    c.verticalGradient(0, horizon, 0x7CC8F0, 0xE6F6FF);
    cairo_rectangle(cr, 0, 0, w, horizon);
    cairo_fill(cr);
    // Sun and clouds
    c.ellipse(w * 0.82, h * 0.14, 40, 40);
    c.setColour(0xFFE27A);
    cairo_fill(cr);
    Lcg rng{wide ? 11u : 23u};
    for (int i = 0; i < 5; ++i) {
        double x = rng.next() * w, y = h * (0.06 + rng.next() * 0.22);
        // The four puffs of a cloud share one fill, so their overlaps are no more opaque than the
        // rest.
        for (int k = 0; k < 4; ++k)
            c.ellipse(x + k * 26 - 40, y + (k % 2) * 6, 30, 20);
        c.setColour(0xFFFFFF, 0.9);
        cairo_fill(cr);
    }
    if (wide) {
        // A park: rolling hills, trees and flowers.
        cairo_move_to(cr, 0, horizon);
        // The steps of 16 reach x = 1024 exactly, so the hills touch the right edge before the
        // path drops to the bottom corners.
        for (int x = 0; x <= w; x += 16)
            cairo_line_to(cr, x, horizon - 40 - 30 * std::sin(x * 0.008) - 18 * std::sin(x * 0.021));
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_close_path(cr);
        c.setColour(0x8CCB6A);
        cairo_fill(cr);
        c.verticalGradient(horizon, h, 0x7CC05A, 0x5AA040);
        cairo_rectangle(cr, 0, horizon, w, h - horizon);
        cairo_fill(cr);
        // Trees and flowers continue the sequence the clouds began, so changing the number of
        // clouds moves them too.
        for (int i = 0; i < 7; ++i) {
            double x = 60 + i * 150 + rng.next() * 40, y = horizon + 10 + rng.next() * 30;
            c.roundedRect(x - 8, y - 60, 16, 70, 6);
            c.setColour(0x8A5A34);
            cairo_fill(cr);
            c.ellipse(x, y - 90, 46, 54);
            c.setColour(i % 2 ? 0x4E9A3E : 0x5CAE48);
            cairo_fill(cr);
        }
        for (int i = 0; i < 60; ++i) {
            double x = rng.next() * w, y = horizon + 60 + rng.next() * (h - horizon - 70);
            c.ellipse(x, y, 5, 5);
            c.setColour(i % 3 == 0 ? 0xFF8AB8 : (i % 3 == 1 ? 0xFFF06A : 0xFFFFFF));
            cairo_fill(cr);
        }
    } else {
        // A beach: sea, sand and a palm.
        c.verticalGradient(horizon, h * 0.72, 0x3AA6D8, 0x8AD8F0);
        cairo_rectangle(cr, 0, horizon, w, h * 0.72 - horizon);
        cairo_fill(cr);
        for (int i = 0; i < 6; ++i) {
            cairo_move_to(cr, 0, horizon + 30 + i * 40);
            // Adding i to the sine's argument shifts each wave line, so the crests don't stack up
            // in columns.
            for (int x = 0; x <= w; x += 8)
                cairo_line_to(cr, x, horizon + 30 + i * 40 + 4 * std::sin(x * 0.05 + i));
            c.setColour(0xFFFFFF, 0.35);
            cairo_set_line_width(cr, 3);
            cairo_stroke(cr);
        }
        c.verticalGradient(h * 0.72, h, 0xF6E3B4, 0xE8C890);
        cairo_move_to(cr, 0, h * 0.74);
        cairo_curve_to(cr, w * 0.3, h * 0.70, w * 0.7, h * 0.76, w, h * 0.72);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, 90, h * 0.80);
        cairo_curve_to(cr, 100, h * 0.6, 130, h * 0.5, 160, h * 0.42);
        c.setColour(0x8A5A34);
        cairo_set_line_width(cr, 16);
        cairo_stroke(cr);
        for (int k = 0; k < 6; ++k) {
            // Six fronds fan out from the top of the trunk, 0.32 pi apart, from -0.9 pi to 0.7 pi;
            // the extra 30 on each end point makes the tips droop.
            double a = -M_PI * 0.9 + k * M_PI * 0.32;
            cairo_move_to(cr, 160, h * 0.42);
            cairo_curve_to(cr, 160 + 60 * std::cos(a), h * 0.42 + 40 * std::sin(a) - 20, 160 + 110 * std::cos(a),
                           h * 0.42 + 90 * std::sin(a), 160 + 120 * std::cos(a), h * 0.42 + 110 * std::sin(a) + 30);
            c.setColour(0x3E9A3E);
            cairo_set_line_width(cr, 14);
            cairo_stroke(cr);
        }
    }
    return c.toImage();
}

rt::Image Artwork::effect(bool heart, std::uint32_t colour)
{
    Canvas c(128, 128);
    cairo_t* cr = c.cr();
    // Builds the outline scaled by s about the centre (64, 64), starting a new path each time so
    // that the two sizes can be filled separately.
    auto shape = [&](double s) {
        cairo_new_path(cr);
        if (heart) {
            cairo_move_to(cr, 64, 64 + 46 * s);
            cairo_curve_to(cr, 64 - 70 * s, 64 - 4 * s, 64 - 40 * s, 64 - 60 * s, 64, 64 - 26 * s);
            cairo_curve_to(cr, 64 + 40 * s, 64 - 60 * s, 64 + 70 * s, 64 - 4 * s, 64, 64 + 46 * s);
        } else {
            for (int k = 0; k < 10; ++k) {
                // Ten corners 36 degrees apart alternate between radius 56 and 24, giving five
                // points, the first straight up at (64, 8).
                double r = (k % 2 ? 24.0 : 56.0) * s, a = -M_PI / 2 + k * M_PI / 5;
                if (k == 0)
                    cairo_move_to(cr, 64 + r * std::cos(a), 64 + r * std::sin(a));
                else
                    cairo_line_to(cr, 64 + r * std::cos(a), 64 + r * std::sin(a));
            }
        }
        cairo_close_path(cr);
    };
    shape(1.0);
    c.setColour(0xFFFFFF);
    cairo_fill(cr);
    // The smaller coloured shape leaves the white one showing as a border, about 8 pixels at a
    // star's tip (56 * 0.14).
    shape(0.86);
    c.setColour(colour);
    cairo_fill(cr);
    c.ellipse(48, 44, 9, 6);
    c.setColour(0xFFFFFF, 0.8);
    cairo_fill(cr);
    return c.toImage();
}

rt::Image Artwork::underwear(char sex)
{
    return cloth(Pattern::Plain, sex == 'w' ? 0xF7B3D2 : 0x4A7AC8, 0xFFFFFF, 64);
}

rt::Image Artwork::scaled(const rt::Image& source, int width, int height, bool cover)
{
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    cairo_surface_t* s = surfaceOf(source);
    double sx = static_cast<double>(width) / source.width, sy = static_cast<double>(height) / source.height;
    if (cover) {
        // The larger ratio fills both sides and crops the overflow evenly. A 200 x 100 source in a
        // 100 x 100 target gets k = 1 and an x offset of -50, losing 50 columns on each side.
        double k = std::max(sx, sy);
        // Translating before scaling keeps the offset in target pixels.
        cairo_translate(cr, (width - source.width * k) / 2.0, (height - source.height * k) / 2.0);
        cairo_scale(cr, k, k);
    } else {
        cairo_scale(cr, sx, sy);
    }
    cairo_set_source_surface(cr, s, 0, 0);
    // The filter belongs to the source pattern, so it can only be set once the surface has become
    // the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_surface_destroy(s);
    return c.toImage();
}

rt::Image Artwork::onBackdrop(const rt::Image& picture, int width, int height, std::uint32_t backdrop)
{
    Canvas c(width, height);
    cairo_t* cr = c.cr();
    c.fillAll(backdrop);
    // The smaller ratio keeps the whole picture visible within 90% of each side. A 200 x 100
    // picture on 100 x 100 gets k = 0.45, so it measures 90 x 45, with margins of 5 and 27.5.
    double k = std::min(width * 0.9 / picture.width, height * 0.9 / picture.height);
    cairo_surface_t* s = surfaceOf(picture);
    cairo_translate(cr, (width - picture.width * k) / 2.0, (height - picture.height * k) / 2.0);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_surface_destroy(s);
    return c.toImage();
}

}  // namespace tovira::assets
