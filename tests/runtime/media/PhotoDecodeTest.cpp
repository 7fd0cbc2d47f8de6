/*
 * Checks that photos come out upright and that oversized or damaged ones are refused. The turning
 * is first tested alone on a six-pixel picture with numbered pixels, then through the decoder on
 * fixture files, where a few sampled colours tell whether the face is the right way up. The last
 * test takes the side and pixel limits to their exact edges with pictures encoded on the spot.
 */
#include "runtime/media/ImageCodec.h"
#include "runtime/media/ImageOrientation.h"

#include "runtime/io/FileIO.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

const std::filesystem::path kFixtures = TOVIRA_PHOTO_FIXTURES;

// A file that cannot be read marks the test as failed but still returns an empty vector, so the
// caller goes on and its own checks run on no bytes.
std::vector<std::uint8_t> fixture(const char* name)
{
    auto bytes = rt::FileIO::readNow(kFixtures / name);
    EXPECT_TRUE(bytes) << name;
    return bytes ? bytes.value() : std::vector<std::uint8_t>{};
}

std::uint32_t rgb(const rt::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Each channel is compared separately and the tolerance is inclusive: with 24, red 0x20 matches
// 0x38 but not 0x39.
bool nearColour(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// A 3 x 2 picture whose pixel (x, y) has the value 10 x (y * 3 + x + 1) in red.
rt::Image six()
{
    rt::Image image(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(10 * (y * 3 + x + 1));
            p[3] = 255;
        }
    return image;
}

TEST(PhotoDecode, EachOrientationMovesEveryPixelToItsUprightPlace)
{
    struct Case {
        int orientation;
        int width, height;
        // The stored picture's values read row by row in the upright picture.
        std::vector<int> upright;
    };
    // Orientations 5 to 8 swap the sides. For 6 the stored rows 1 2 3 and 4 5 6 turn clockwise,
    // giving the rows 4 1, 5 2 and 6 3. The values 0 and 9 lie outside 1 to 8 and leave the
    // picture as it is.
    const Case cases[] = {
        {1, 3, 2, {1, 2, 3, 4, 5, 6}}, {2, 3, 2, {3, 2, 1, 6, 5, 4}}, {3, 3, 2, {6, 5, 4, 3, 2, 1}},
        {4, 3, 2, {4, 5, 6, 1, 2, 3}}, {5, 2, 3, {1, 4, 2, 5, 3, 6}}, {6, 2, 3, {4, 1, 5, 2, 6, 3}},
        {7, 2, 3, {6, 3, 5, 2, 4, 1}}, {8, 2, 3, {3, 6, 2, 5, 1, 4}}, {0, 3, 2, {1, 2, 3, 4, 5, 6}},
        {9, 3, 2, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        const rt::Image out = rt::orient(six(), c.orientation);
        ASSERT_EQ(out.width, c.width) << c.orientation;
        ASSERT_EQ(out.height, c.height) << c.orientation;
        std::vector<int> seen;
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                seen.push_back(out.pixel(x, y)[0] / 10);
        EXPECT_EQ(seen, c.upright) << "orientation " << c.orientation;
    }
}

TEST(PhotoDecode, ATurnedPhotoWithAStandardExifBlockDecodesUpright)
{
    for (const char* name : {"face_exif3.jpg", "face_exif6.jpg", "face_exif8.jpg", "face_upright_600x800.jpg"}) {
        const auto bytes = fixture(name);
        std::string why;
        auto image = rt::decodeImage(bytes, rt::kPhotoSourceDecode, &why);
        ASSERT_TRUE(image) << name << ": " << why;
        // The size alone does not prove the turn, since an upside-down picture has the same sides;
        // the colours below settle that. They also need these sides, as they read down to row 560.
        ASSERT_EQ(image->width, 600) << name;
        ASSERT_EQ(image->height, 800) << name;
        // The left eye, the mouth and the background where the upright face has them.
        EXPECT_TRUE(nearColour(rgb(*image, 240, 360), 0x202020, 24)) << name;
        EXPECT_TRUE(nearColour(rgb(*image, 300, 560), 0xC03040, 24)) << name;
        EXPECT_TRUE(nearColour(rgb(*image, 20, 20), 0x2F6FBF, 24)) << name;
        EXPECT_TRUE(nearColour(rgb(*image, 300, 200), 0xE0A888, 24)) << name;
    }
    // Without the photo options the stored pixels stay as they are.
    auto stored = rt::decodeImage(fixture("face_exif6.jpg"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->width, 800);
    EXPECT_EQ(rt::exifOrientation(fixture("face_exif6.jpg")), 6);
    EXPECT_EQ(rt::exifOrientation(fixture("face_upright_600x800.jpg")), 1);
}

TEST(PhotoDecode, PicturesAboveTheCapsOrCutOffAreRefused)
{
    std::string why;
    EXPECT_FALSE(rt::decodeImage(fixture("huge_header.png"), rt::kPhotoSourceDecode, &why));
    EXPECT_NE(why.find("30000 x 30000"), std::string::npos) << why;
    EXPECT_FALSE(rt::decodeImage(fixture("broken.jpg"), rt::kPhotoSourceDecode));

    struct Case {
        int width, height;
        bool decodes;
    };
    // The side limit is 8192, inclusive, and holds for width and height alike. These pictures have
    // about 65,000 pixels, far fewer than the 600 x 800 photo accepted above, so it is the side
    // that gets them refused.
    const Case cases[] = {{8192, 8, true}, {8193, 8, false}, {8, 8193, false}};
    for (const Case& c : cases) {
        rt::Image image(c.width, c.height);
        auto png = rt::encodePng(image);
        ASSERT_TRUE(png);
        EXPECT_EQ(rt::decodeImage(*png, rt::kPhotoSourceDecode).has_value(), c.decodes) << c.width << "x" << c.height;
    }
    // The pixel cap counts width x height: exactly the cap passes, one row more does not.
    rt::DecodeOptions pixels{false, 0, 64};
    EXPECT_TRUE(rt::decodeImage(*rt::encodePng(rt::Image(8, 8)), pixels));
    EXPECT_FALSE(rt::decodeImage(*rt::encodePng(rt::Image(8, 9)), pixels));
}

}  // namespace
