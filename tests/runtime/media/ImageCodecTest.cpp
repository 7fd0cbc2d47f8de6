#include "runtime/media/ImageCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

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
