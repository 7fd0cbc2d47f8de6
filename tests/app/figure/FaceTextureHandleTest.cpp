/*
 * Tests how a full face texture is put together from a photo snapshot, a face mask and built-in
 * pictures, using small flat-coloured inputs whose results can be worked out by hand. SetUp()
 * writes the pictures to a temporary folder, points App::mc_tex at it and fills a Flow with the
 * frame and snapshot. A test adds the mask, makes the handle on that Flow and calls
 * createFaceTexture(), and adjust() may follow. The handle leaves its bitmaps in the same Flow,
 * where the tests read them.
 */
#include "app/App.h"
#include "app/main/Textures.h"
#include "app/photo/handle/FaceTextureHandle.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace tovira;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kBase = 0xC89664;   // (200, 150, 100): also the reference pixel
// (100, 75, 50), so a tint computed against kBase is 0.5 in each channel.
constexpr std::uint32_t kLeftSkin = 0x644B32;  // half of it
constexpr std::uint32_t kEar = 0x0A141E;

std::shared_ptr<rt::BitmapData> picture(int w, int h, const std::function<std::uint32_t(int, int)>& argb)
{
    auto b = std::make_shared<rt::BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->setPixel32(x, y, argb(x, y));
    return b;
}

void save(const fs::path& file, const rt::BitmapData& b)
{
    // PNG is lossless, also under the .jpg name, so the tests can compare colours exactly. A
    // failed write ends save() but not SetUp().
    ASSERT_TRUE(rt::FileIO::writeNow(file, rt::encodePng(b.toImage()).value()));
}

// The built-in pictures of the synthesis, small: a flat base face, half masks
// split at x 200 and an ear patch at (295..305, 295..305).
class FaceTextureHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() / ("tovira-facetex-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        save(dir_ / "wface_base.jpg", *picture(400, 420, [](int, int) { return 0xFF000000 | kBase; }));
        save(dir_ / "face_mask_left.png", *picture(400, 420, [](int x, int) { return x < 200 ? 0xFF000000u : 0u; }));
        save(dir_ / "face_mask_right.png", *picture(400, 420, [](int x, int) { return x >= 200 ? 0xFF000000u : 0u; }));
        save(dir_ / "face_ear_w.png", *picture(400, 420, [](int x, int y) {
            return x >= 295 && x <= 305 && y >= 295 && y <= 305 ? 0xFF000000 | kEar : 0u;
        }));
        // Reset comes first, so nothing from an earlier test is left when the sex and textures are
        // set.
        App::reset();
        App::sex = "w";
        App::mc_tex = std::make_shared<Textures>(dir_);
        // The fraction is deliberate input: the snapshot below counts from column 10, so 10.7 has
        // to be cut and not rounded to 11.
        frame_->setX(10.7);
        frame_->setY(20);
        flow_.frameLayer = frame_;
        // The snapshot: the left skin left of face-layer column 289, the base colour right of it.
        flow_.faceBmdWithoutMask = picture(700, 700, [](int x, int) {
            // The colours change at snapshot column 10 + 36 + 289 = 335. Face-layer column 289 is
            // the middle of the mask's opaque range 214 to 364, so each half of the face holds a
            // single colour.
            return 0xFF000000 | (x < 10 + 36 + 289 ? kLeftSkin : kBase);
        });
    }
    void TearDown() override
    {
        App::reset();
        fs::remove_all(dir_);
    }
    // The 3D face mask: opaque in frame columns 250..400 (face-layer x 214..364).
    static std::shared_ptr<rt::BitmapData> faceMask(bool any)
    {
        // With any false the mask is transparent throughout, which leaves both sides without a
        // skin sample.
        return picture(576, 573, [any](int x, int) { return any && x >= 250 && x <= 400 ? 0xFF000000u : 0u; });
    }
    // Drops the alpha so that colours compare with the constants above.
    static std::uint32_t rgb(const std::shared_ptr<rt::BitmapData>& b, int x, int y)
    {
        return b->getPixel32(x, y) & 0xFFFFFF;
    }

    fs::path dir_;
    std::shared_ptr<rt::Sprite> frame_ = std::make_shared<rt::Sprite>();
    FaceTextureHandle::Flow flow_;
};

}  // namespace

TEST_F(FaceTextureHandleTest, EachSideOfTheBaseIsTintedByItsSkinSampleAndTheFaceLiesOverTheEars)
{
    flow_.maskBmd = faceMask(true);
    // The handle works on flow_ itself, so the mask must be set before this and flow_ must outlive
    // the handle. The base picture is there right after construction.
    FaceTextureHandle handle(flow_);
    ASSERT_TRUE(flow_.baseBmd);
    handle.createFaceTexture();
    struct Case {
        const char* what;
        double actual, expected;
    };
    // Left red is 100 / 200 = 0.5 and left blue 50 / 100 = 0.5; right green is 150 / 150 = 1.
    for (const Case& c : {Case{"left r", handle.multiplierL().r, 0.5}, Case{"left b", handle.multiplierL().b, 0.5},
                          Case{"right g", handle.multiplierR().g, 1.0}, Case{"left mean r", handle.colorObjectL().r, 100},
                          Case{"right mean b", handle.colorObjectR().b, 100}})
        EXPECT_NEAR(c.actual, c.expected, 1e-9) << c.what;
    // Column 50 lies left of the mask split at 200 and is halved, column 390 lies right of it and
    // keeps its colour, and 300, 300 falls in the ear patch.
    EXPECT_EQ(rgb(flow_.nowBaseBmd, 50, 50), kLeftSkin);
    EXPECT_EQ(rgb(flow_.nowBaseBmd, 390, 50), kBase);
    EXPECT_EQ(rgb(flow_.nowBaseBmd, 300, 300), kEar);
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 300, 300), kBase) << "the face lies over the ears";
    // The mask opens at frame column 250, which is 250 - 36 = 214 in the face layer, so 213 is
    // still clear.
    EXPECT_EQ(flow_.faceBmdWithMask->getPixel32(213, 200) >> 24, 0u);
    EXPECT_EQ(flow_.faceBmdWithMask->getPixel32(214, 200) >> 24, 0xFFu);

    handle.adjust(0, 0, 0);
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 300, 300), kEar) << "after an adjustment the ears lie over the face";
    // Column 250 is in the right half of the base, which stays kBase, so the left skin colour here
    // can only come from the face on top.
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 250, 200), kLeftSkin) << "the face, cut from frame column 36 + 250";
    handle.adjust(12, 20, 0);
    const std::uint32_t brighter = rgb(flow_.finalFaceBmd, 390, 50);
    EXPECT_GT(brighter & 0xFF, kBase & 0xFF);
    // Going back to zero must restore the exact colour, which would fail if adjustments added up.
    handle.adjust(0, 0, 0);
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 390, 50), kBase) << "every adjustment starts from the unadjusted texture";
}

TEST_F(FaceTextureHandleTest, ASideWithoutAnySampleKeepsTheBaseColourInsteadOfANaN)
{
    flow_.maskBmd = faceMask(false);
    FaceTextureHandle handle(flow_);
    handle.createFaceTexture();
    // With no samples the mean has nothing to divide by, so the multiplier must be exactly 1 and
    // the base colour must come through unchanged on both sides.
    EXPECT_EQ(handle.multiplierL().r, 1.0);
    EXPECT_EQ(handle.multiplierR().b, 1.0);
    EXPECT_FALSE(std::isnan(handle.colorObjectL().g));
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 50, 50), kBase);
    EXPECT_EQ(rgb(flow_.finalFaceBmd, 390, 300), kBase);
}
