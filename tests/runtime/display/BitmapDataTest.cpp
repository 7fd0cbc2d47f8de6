/*
 * Checks the pixel arithmetic of BitmapData against exact values worked out by hand. Colours go in
 * and come out straight, but are stored multiplied by alpha in 8 bits, so a translucent colour may
 * come back slightly changed, and the expected values include that rounding. Small bitmaps of one
 * colour go through copying, colour transforms, filters and drawing, and single pixels are then
 * read back. Pixels just outside the affected area are often read too, to show that they were left
 * alone.
 */
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace rt {
namespace {

TEST(BitmapData, ReadsBackTheValuesItWasFilledWithUnpremultiplied)
{
    struct Case {
        bool transparent;
        std::uint32_t fill;
        std::uint32_t expected;
    };
    // How 0x40336699 becomes 0x40346897 at alpha 64: red 51 is stored as 51 * 64 / 255 = 13 and
    // read back as 13 * 255 / 64 = 52, or 0x34. Green goes 102, 26, 104 and blue 153, 38, 151.
    const std::vector<Case> cases = {
        {true, 0xFFFFFFFF, 0xFFFFFFFF},
        {true, 0x00FFFFFF, 0x00000000},  // colour of an invisible pixel is not kept
        {true, 0x80FF0000, 0x80FF0000},
        {true, 0x40336699, 0x40346897},  // premultiplied storage rounds at low alpha
        {false, 0x00FFFFFF, 0xFFFFFFFF},  // an opaque bitmap ignores alpha
        {false, 0x12345678, 0xFF345678},
    };
    for (const Case& c : cases) {
        BitmapData bmp(3, 2, c.transparent, c.fill);
        EXPECT_EQ(bmp.getPixel32(2, 1), c.expected) << std::hex << c.fill;
        EXPECT_EQ(bmp.getPixel(0, 0), c.expected & 0xFFFFFF);
    }
    BitmapData bmp(2, 2);
    // Reading outside gives 0 and does not fail, on the left at -1 as well as at x equal to the
    // width.
    EXPECT_EQ(bmp.getPixel32(-1, 0), 0u);
    EXPECT_EQ(bmp.getPixel32(2, 0), 0u);
}

TEST(BitmapData, CopyPixelsThroughAnAlphaImageMultipliesTheSourceAlphaByTheMask)
{
    BitmapData src(4, 1, true, 0xFF204080);
    // The last source pixel is half transparent, to show that the two alphas are multiplied and
    // the mask does not simply replace the source's.
    src.setPixel32(3, 0, 0x80204080);
    BitmapData mask(6, 1, true, 0);
    // mask alphas 0, 0, 255, 128, 64, 255 ; alphaPoint (2, 0) lines mask x 2.. up with src x 0..
    const std::uint32_t alphas[] = {0, 0, 255, 128, 64, 255};
    for (int x = 0; x < 6; ++x)
        mask.setPixel32(x, 0, (alphas[x] << 24) | 0xFFFFFF);

    BitmapData dst(5, 1, true, 0);
    // Destination x is source x + 1 and mask x is source x + 2. Destination 2 therefore takes
    // source 1 through mask 3, which has alpha 128, and destination 3 takes source 2 through mask
    // 4, with alpha 64.
    dst.copyPixels(src, {0, 0, 4, 1}, {1, 0}, &mask, {2, 0});
    EXPECT_EQ(dst.getPixel32(0, 0), 0u) << "outside the copied rectangle";
    EXPECT_EQ(dst.getPixel32(1, 0), 0xFF204080u);
    EXPECT_EQ(dst.getPixel32(2, 0) >> 24, 128u);
    EXPECT_EQ(dst.getPixel32(3, 0) >> 24, 64u);
    EXPECT_EQ(dst.getPixel32(4, 0) >> 24, 128u) << "source alpha 128 x mask 255";
}

TEST(BitmapData, CopyPixelsOutsideTheAlphaImageCopiesNothingVisible)
{
    BitmapData src(2, 2, true, 0xFFFF0000);
    BitmapData mask(1, 1, true, 0xFFFFFFFF);
    BitmapData dst(2, 2, true, 0);
    // The rectangle covers four pixels but the mask has one, so just the pixel at (0, 0) is
    // copied. Beyond its edge the mask counts as transparent.
    dst.copyPixels(src, {0, 0, 2, 2}, {0, 0}, &mask, {0, 0});
    EXPECT_EQ(dst.getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.getPixel32(1, 1), 0u);
}

TEST(BitmapData, CopyPixelsOntoAnOpaqueBitmapWithAMaskBlendsSourceOver)
{
    BitmapData src(1, 1, true, 0xFFFF0000);
    BitmapData mask(1, 1, true, 0x80FFFFFF);
    BitmapData dst(1, 1, false, 0xFF0000FF);
    dst.copyPixels(src, {0, 0, 1, 1}, {0, 0}, &mask, {0, 0});
    // Mask alpha 128 lets 128 of the red through and keeps 255 - 128 = 127 of the blue, which is
    // 0x7F. The result stays opaque.
    EXPECT_EQ(dst.getPixel32(0, 0), 0xFF80007Fu);
}

TEST(BitmapData, CopyPixelsClipsToBothBitmapsAndTruncatesFractions)
{
    BitmapData src(3, 3, true, 0xFF00FF00);
    BitmapData dst(4, 4, true, 0);
    // Fractions are cut towards zero: -1.7 becomes -1, not -2. With -2 the one usable source
    // column would land at x 4, outside the destination, and nothing would be copied.
    dst.copyPixels(src, {-1.7, 0, 3.9, 2.5}, {2.9, 3}, nullptr, {});
    // x from -1 is clipped to 0 (dest shifts by 1), width 3 -> 2 usable; dest x 3..3, y 3..3.
    EXPECT_EQ(dst.getPixel32(3, 3), 0xFF00FF00u);
    EXPECT_EQ(dst.getPixel32(2, 3), 0u);
    EXPECT_EQ(dst.getPixel32(3, 2), 0u);
}

TEST(BitmapData, CopyPixelsWithMergeAlphaCompositesAndWithoutReplaces)
{
    BitmapData src(1, 1, true, 0x80FFFFFF);
    BitmapData merged(1, 1, true, 0xFF000000);
    merged.copyPixels(src, {0, 0, 1, 1}, {0, 0}, nullptr, {}, MergeAlpha::Yes);
    // White at alpha 128 over opaque black: 128 + 0 * 127 / 255 = 128, or 0x80, in each colour
    // channel, and alpha returns to 255.
    EXPECT_EQ(merged.getPixel32(0, 0), 0xFF808080u);
    BitmapData replaced(1, 1, true, 0xFF000000);
    // Without a merge argument or a mask the source pixel replaces the old one, alpha included, so
    // the opaque black leaves no trace.
    replaced.copyPixels(src, {0, 0, 1, 1}, {0, 0});
    EXPECT_EQ(replaced.getPixel32(0, 0), 0x80FFFFFFu);
}

TEST(BitmapData, ColorTransformMultipliesAndClampsEachChannel)
{
    struct Case {
        ColorTransform t;
        std::uint32_t expected;
    };
    // Four multipliers come first, then four offsets, both in the order red, green, blue, alpha.
    // In the second case 150 * 2 and 200 * 1.5 both give 300 and stop at 255. In the third 150 -
    // 200 stops at 0. In the last, green 150 is stored as 75 at alpha 128 and reads back as 149,
    // or 0x95.
    const std::vector<Case> cases = {
        {{1, 1, 1, 1, 0, 0, 0, 0}, 0xFF6496C8},
        {{0.5, 2, 1.5, 1, 0, 0, 0, 0}, 0xFF32FFFF},
        {{1, 1, 1, 1, 10, -200, 0, 0}, 0xFF6E00C8},
        {{1, 1, 1, 0.5, 0, 0, 0, 0}, 0x806495C7},  // stored premultiplied at alpha 128
    };
    for (const Case& c : cases) {
        BitmapData bmp(2, 2, true, 0xFF6496C8);  // 100, 150, 200
        bmp.colorTransform({0, 0, 1, 1}, c.t);
        EXPECT_EQ(bmp.getPixel32(0, 0), c.expected) << std::hex << c.expected;
        EXPECT_EQ(bmp.getPixel32(1, 1), 0xFF6496C8u) << "outside the rectangle";
    }
}

TEST(BitmapData, ApplyFilterWritesTheColourMatrixResult)
{
    BitmapData src(1, 1, true, 0xFF6496C8);
    BitmapData dst(2, 1, true, 0);
    ColorMatrixFilter swap;
    // Each row of five makes one output channel from red, green, blue, alpha and an offset. The
    // first row picks blue and the third picks red, so 64 96 C8 becomes C8 96 64.
    swap.matrix = {0, 0, 1, 0, 0,  0, 1, 0, 0, 0,  1, 0, 0, 0, 0,  0, 0, 0, 1, 0};
    dst.applyFilter(src, src.rect(), {1, 0}, swap);
    EXPECT_EQ(dst.getPixel32(1, 0), 0xFFC89664u);
    EXPECT_EQ(dst.getPixel32(0, 0), 0u);

    BitmapData bright(1, 1, true, 0xFF6496C8);
    // Source and destination are the same bitmap here, so filtering in place has to work.
    // Brightness 20 adds a fifth of 255, which takes 100 to 151, or 0x97.
    bright.applyFilter(bright, bright.rect(), {0, 0}, ColorMatrixFilter::brightnessHue(20, 0));
    EXPECT_EQ(bright.getPixel32(0, 0), 0xFF97C9FBu) << "+51 on each channel";
}

TEST(BitmapData, BrightnessHueMatrixKeepsGreyUnderAHueTurn)
{
    BitmapData grey(1, 1, true, 0xFF808080);
    grey.applyFilter(grey, grey.rect(), {0, 0}, ColorMatrixFilter::brightnessHue(0, 10));
    // Grey comes through unchanged only if the three colour weights in each row add up to 1. A row
    // that drifted from that would tint it.
    EXPECT_EQ(grey.getPixel32(0, 0), 0xFF808080u);
}

TEST(BitmapData, DrawOfABitmapWithAMatrixScalesAndPlacesIt)
{
    BitmapData src(2, 2, true, 0xFFFF0000);
    src.setPixel32(1, 1, 0x00000000);
    BitmapData dst(8, 8, false, 0xFFFFFFFF);
    // Scale 2 with an offset of (2, 4) puts the source over x 2 to 5 and y 4 to 7. So (5, 5) shows
    // source (1, 0), (4, 6) shows the cleared (1, 1), and x 1 and 6 lie just outside.
    dst.draw(src, Matrix{2, 0, 0, 2, 2, 4});
    EXPECT_EQ(dst.getPixel32(1, 4), 0xFFFFFFFFu);
    EXPECT_EQ(dst.getPixel32(2, 4), 0xFFFF0000u);
    EXPECT_EQ(dst.getPixel32(5, 5), 0xFFFF0000u);
    EXPECT_EQ(dst.getPixel32(4, 6), 0xFFFFFFFFu) << "transparent source pixels leave the white";
    EXPECT_EQ(dst.getPixel32(6, 4), 0xFFFFFFFFu);
}

TEST(BitmapData, ImageRoundTripKeepsStraightColours)
{
    Image img(2, 1);
    const std::uint8_t px[] = {10, 20, 30, 255, 200, 100, 50, 128};
    std::copy(std::begin(px), std::end(px), img.rgba.begin());
    auto bmp = BitmapData::fromImage(img);
    EXPECT_EQ(bmp->getPixel32(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(bmp->getPixel32(1, 0), 0x80C76432u) << "premultiplied storage at alpha 128";
    const Image back = bmp->toImage();
    ASSERT_EQ(back.rgba.size(), img.rgba.size());
    // The opaque pixel, bytes 0 to 3, must come back exactly. The one at alpha 128 may be off by
    // one: 200 is stored as 100 and returns as 199.
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        EXPECT_NEAR(back.rgba[i], img.rgba[i], i < 4 ? 0 : 1) << i;
}

TEST(BitmapData, DrawOfADisplayObjectUsesItsOwnSpaceThroughTheMatrix)
{
    auto layer = std::make_shared<Sprite>();
    layer->setX(300);  // its own transform is ignored
    layer->setScaleX(3);
    layer->setVisible(false);  // and so is its own visibility
    auto red = std::make_shared<Sprite>();
    red->graphics().beginFill(0xFF0000);
    red->graphics().drawRect(0, 0, 20, 20);
    red->setX(10);
    auto hidden = std::make_shared<Sprite>();
    hidden->graphics().beginFill(0x00FF00);
    hidden->graphics().drawRect(0, 0, 40, 40);
    hidden->setVisible(false);
    layer->addChild(red);
    layer->addChild(hidden);

    struct Case {
        Matrix m;
        int insideX, insideY, outsideX, outsideY;
    };
    // The red square covers x 10 to 30 in the layer's space. Halved it covers 5 to 15, so 7 is
    // inside and 16 outside; moved by (20, 30) it starts at (30, 30). If the layer's own x of 300
    // counted, no red would reach the 64 pixels at all.
    const Case cases[] = {
        {Matrix{}, 15, 5, 5, 5},
        {Matrix{0.5, 0, 0, 0.5, 0, 0}, 7, 2, 16, 2},
        {Matrix{1, 0, 0, 1, 20, 30}, 35, 35, 25, 25},
    };
    for (const Case& c : cases) {
        BitmapData out(64, 64, false, 0xFFFFFFFF);
        out.draw(*layer, c.m);
        EXPECT_EQ(out.getPixel32(c.insideX, c.insideY), 0xFFFF0000u);
        EXPECT_EQ(out.getPixel32(c.outsideX, c.outsideY), 0xFFFFFFFFu) << "hidden children are skipped";
    }
}

TEST(BitmapData, DrawOfADisplayObjectHonoursEraseInsideALayerAndGlows)
{
    auto frame = std::make_shared<Sprite>();
    // Layer mode composes the children together first, so that the erasing child cuts its hole in
    // the art drawn before it.
    frame->setBlendMode(BlendMode::Layer);
    auto art = std::make_shared<Sprite>();
    art->graphics().beginFill(0x0000FF);
    art->graphics().drawRect(0, 0, 40, 40);
    auto hole = std::make_shared<Sprite>();
    hole->graphics().beginFill(0x000000);
    hole->graphics().drawRect(10, 10, 10, 10);
    hole->setBlendMode(BlendMode::Erase);
    frame->addChild(art);
    frame->addChild(hole);

    BitmapData out(64, 64, true, 0);
    out.draw(*frame);
    EXPECT_EQ(out.getPixel32(5, 5), 0xFF0000FFu);
    EXPECT_EQ(out.getPixel32(15, 15), 0u) << "erased through to transparent";

    auto glowing = std::make_shared<Sprite>();
    glowing->graphics().beginFill(0xFFFFFF);
    glowing->graphics().drawRect(20, 20, 10, 10);
    glowing->setFilters({GlowFilter{0xFF0000, 1, 6, 6, 10, 1}});
    BitmapData shot(64, 64, false, 0xFF000000);
    shot.draw(*glowing);
    EXPECT_EQ(shot.getPixel32(25, 25), 0xFFFFFFFFu) << "the object over its glow";
    // Two pixels left of the square the glow must be full red, not a mix with the black behind it.
    // The point at x 5 is 15 pixels away, beyond its reach.
    EXPECT_EQ(shot.getPixel32(18, 25), 0xFFFF0000u) << "the glow just outside";
    EXPECT_EQ(shot.getPixel32(5, 25), 0xFF000000u) << "nothing far away";
}

}  // namespace
}  // namespace rt
