/*
 * Checks that a whole GIF becomes a JPEG still with the right size, frame count and timing, and
 * that damaged or foreign bytes are refused. The pictures are generated by the fixtures at run
 * time, and stills are decoded again so that pixels are compared, not encoded bytes. JpegProbe
 * serves as a size check on the still and is then tested by itself.
 */
#include <gtest/gtest.h>

#include "GifStill.h"
#include "JpegProbe.h"
#include "ServerFixtures.h"

namespace tovira::server {
namespace {

using testing::GifSpec;

// The still's pixel at (x, y), as decoded from its JPEG.
std::array<int, 3> pixelAt(const std::string& jpeg, int x, int y) {
    int width = 0, height = 0;
    const auto rgb = testing::decodeJpeg(jpeg, width, height);
    // The decoded picture is rows of RGB triples: (16, 2) in a 32 pixel wide still is at (2 * 32 +
    // 16) * 3 = 240. The point must lie inside the picture.
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// JPEG is lossy, so channels may be off by 40. Red and white still differ by 255 in green and
// blue.
void expectNear(std::array<int, 3> actual, std::array<int, 3> expected) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 40) << "channel " << c;
}

TEST(GifStill, MakesTheFirstFrameOnWhiteAtTheScreenSizeAndReadsTheTiming) {
    // Interlaced GIFs store their rows in another order, yet the still must come out the same.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        GifSpec spec;
        spec.width = 32;
        spec.height = 24;
        spec.frames = 3;
        spec.interlaced = interlaced;
        auto still = GifStill::tryMake(testing::makeGif(spec));
        ASSERT_TRUE(still.ok()) << still.error();
        EXPECT_EQ(still.value().width, 32);
        EXPECT_EQ(still.value().height, 24);
        EXPECT_EQ(still.value().frames, 3);
        EXPECT_EQ(still.value().delayCs, 14);
        EXPECT_EQ(still.value().loopCount, 0);
        const auto size = JpegProbe::tryDecode(still.value().jpeg);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 32);
        EXPECT_EQ(size->height, 24);
        // Top half red; the bottom half is transparent in the first frame, hence white.
        expectNear(pixelAt(still.value().jpeg, 16, 2), {255, 0, 0});
        // Rows 2 and 21 of 24 keep away from the colour edge in the middle, where compression
        // blurs the two halves.
        expectNear(pixelAt(still.value().jpeg, 16, 21), {255, 255, 255});
    }
}

TEST(GifStill, RefusesFilesThatAreNotWholeGifs) {
    const std::string gif = testing::makeGif();
    // Besides wrong signatures, these cut the file by its last byte, by half, and down to the 13
    // bytes of header and screen descriptor, which hold no image.
    const std::string cases[] = {"", "GIF89", "PNG\r\n\x1a\n" + gif.substr(8), "GIF90a" + gif.substr(6),
                                 gif.substr(0, gif.size() - 1), gif.substr(0, gif.size() / 2), gif.substr(0, 13)};
    for (const auto& bytes : cases) EXPECT_FALSE(GifStill::tryMake(bytes).ok()) << bytes.size() << " bytes";
}

TEST(JpegProbe, DecodesWholePicturesAndRefusesTruncatedOrForeignBytes) {
    const std::string jpeg = testing::makeJpeg(103, 103);
    const auto size = JpegProbe::tryDecode(jpeg);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 103);
    EXPECT_EQ(size->height, 103);
    // A JPEG states its size near the start, so half a file may still contain it. Refusing one
    // takes decoding the picture data.
    EXPECT_FALSE(JpegProbe::tryDecode(jpeg.substr(0, jpeg.size() / 2)));
    EXPECT_FALSE(JpegProbe::tryDecode(jpeg.substr(0, 200)));
    EXPECT_FALSE(JpegProbe::tryDecode(testing::makeGif()));
    EXPECT_FALSE(JpegProbe::tryDecode(""));
}

}  // namespace
}  // namespace tovira::server
