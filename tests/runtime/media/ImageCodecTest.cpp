/*
 * Encodes small generated pictures, decodes the bytes again and compares pixels, then feeds the
 * decoder bytes it must refuse. The gradient picture is the usual input: its encoded bytes are
 * used whole, cut short, or with the size in the header overwritten. Each refusal must also leave
 * a message, so the error string is checked along with the missing result.
 */
#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Red rises from 0 to 255 across the width and green down the height. Both sides must be at least
// 2, since a side of 1 makes a divisor zero.
rt::Image gradient(int w, int h)
{
    rt::Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = 90;
            p[3] = static_cast<std::uint8_t>((x + y) % 256);
        }
    return img;
}

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixelAndAlpha)
{
    const auto img = gradient(37, 21);
    const auto bytes = rt::encodePng(img).value();
    EXPECT_EQ(rt::sniffImageFormat(bytes), rt::ImageFormat::Png);
    auto back = rt::decodeImage(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 21);
    EXPECT_EQ(back->rgba, img.rgba);
}

TEST(ImageCodecTest, JpegRoundTripIsCloseAndOpaque)
{
    auto img = gradient(64, 48);
    // JPEG stores no alpha and the comparison below includes the alpha bytes, so they are made
    // opaque first.
    for (int i = 3; i < static_cast<int>(img.rgba.size()); i += 4)
        img.rgba[i] = 255;
    const auto bytes = rt::encodeJpeg(img, 90).value();
    EXPECT_EQ(rt::sniffImageFormat(bytes), rt::ImageFormat::Jpeg);
    auto back = rt::decodeImage(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 64);
    ASSERT_EQ(back->height, 48);
    int worst = 0;
    for (std::size_t i = 0; i < img.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(img.rgba[i]) - int(back->rgba[i])));
    EXPECT_LE(worst, 24);
    EXPECT_EQ(back->pixel(10, 10)[3], 255);
}

TEST(ImageCodecTest, BrokenOrTruncatedBytesGiveAnErrorNotACrash)
{
    const auto png = rt::encodePng(gradient(16, 16)).value();
    const auto jpg = rt::encodeJpeg(gradient(16, 16), 80).value();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"png header only", {png.begin(), png.begin() + 8}},
        {"png cut in half", {png.begin(), png.begin() + png.size() / 2}},
        {"jpeg header only", {jpg.begin(), jpg.begin() + 4}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(rt::decodeImage(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(ImageCodecTest, EncodersReportAnEmptyPictureInsteadOfThrowing)
{
    std::string pngError, jpegError;
    EXPECT_FALSE(rt::encodePng(rt::Image(), &pngError));
    EXPECT_FALSE(rt::encodeJpeg(rt::Image(), 90, &jpegError));
    EXPECT_FALSE(pngError.empty());
    EXPECT_FALSE(jpegError.empty());
}

}  // namespace

namespace {

// The CRC-32 that PNG uses, one bit at a time. The term 0u - (c & 1u) is all ones when the low bit
// is set and zero otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A real PNG whose header claims another size (its checksum mended, so only the size is wrong).
std::vector<std::uint8_t> pngClaiming(std::uint32_t w, std::uint32_t h)
{
    auto b = rt::encodePng(gradient(8, 8)).value();
    putBe32(b, 16, w);  // IHDR data starts after the signature (8), length (4) and type (4)
    putBe32(b, 20, h);
    // The checksum covers the type and the 13 data bytes, 17 bytes from offset 12, so it must be
    // computed after both sizes are written.
    putBe32(b, 29, crc32(&b[12], 17));
    return b;
}

// A real baseline JPEG whose frame header claims another size.
std::vector<std::uint8_t> jpegClaiming(std::uint16_t w, std::uint16_t h)
{
    auto b = rt::encodeJpeg(gradient(8, 8), 80).value();
    // The search starts after the two-byte start marker, and i + 8 keeps the last write inside the
    // buffer. After FF C0 come two length bytes and one precision byte, so the height lies at i +
    // 5 and the width at i + 7, high byte first.
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = static_cast<std::uint8_t>(h >> 8);
            b[i + 6] = static_cast<std::uint8_t>(h);
            b[i + 7] = static_cast<std::uint8_t>(w >> 8);
            b[i + 8] = static_cast<std::uint8_t>(w);
            break;
        }
    return b;
}

}  // namespace

TEST(ImageCodecTest, PicturesDeclaringMoreThanTheBoundAreRefusedBeforeTheyAreDecoded)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t maxPixels;
        bool decodes;
    };
    // The bound is inclusive: 8 x 8 is 64 pixels, which passes at 64 and fails at 63. 65000 x
    // 65000 is 4,225,000,000, too large for a signed 32-bit product.
    const Case cases[] = {
        {"PNG of 20000 x 20000", pngClaiming(20000, 20000), rt::kMaxImagePixels, false},
        {"PNG of 4001 x 4000, just above 16 Mpx", pngClaiming(4001, 4000), rt::kMaxImagePixels, false},
        {"JPEG of 65000 x 65000", jpegClaiming(65000, 65000), rt::kMaxImagePixels, false},
        {"PNG of 8 x 8 under a bound of 63", pngClaiming(8, 8), 63, false},
        {"PNG of 8 x 8 under a bound of 64", pngClaiming(8, 8), 64, true},
        {"JPEG of 8 x 8 under a bound of 63", jpegClaiming(8, 8), 63, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto image = rt::decodeImage(c.bytes, &error, c.maxPixels);
        EXPECT_EQ(image.has_value(), c.decodes) << c.name << ": " << error;
        // The altered files also hold too little pixel data for their claimed size, so the message
        // has to show that the bound caused the refusal.
        if (!c.decodes) {
            EXPECT_NE(error.find("out of bounds"), std::string::npos) << c.name << ": " << error;
        }
    }
}
