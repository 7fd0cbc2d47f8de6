// The GIF-encoder extension as the app opens and drives it.
#include "runtime/device/Extensions.h"
#include "runtime/device/GifEncoderExtension.h"
#include "runtime/display/BitmapData.h"
#include "runtime/media/GifDecoder.h"

#include <gtest/gtest.h>

namespace {

// Decodes the bytes with the runtime's own decoder and returns what it reports. A failed decode is
// recorded as a test failure and gives an empty GifInfo, so the caller can go on. When firstPixels
// is given, it receives the top left pixel of each canvas the decoder hands out.
rt::GifInfo infoOf(const std::vector<std::uint8_t>& bytes, std::vector<std::uint32_t>* firstPixels = nullptr)
{
    auto result = rt::decodeGif(bytes, [&](const rt::Image& canvas, int) {
        if (firstPixels) {
            const std::uint8_t* p = canvas.pixel(0, 0);
            // Packs the colour as 0xRRGGBB without alpha, so opaque red reads 0xFF0000.
            firstPixels->push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
    });
    EXPECT_TRUE(result.ok());
    return result.ok() ? result.value() : rt::GifInfo{};
}

TEST(GifEncoderExtension, DelayInMillisecondsBecomesHundredthsForTheFramesAddedAfterIt)
{
    struct Case {
        int ms;
        int cs;
    };
    // The value is divided by ten and rounded: 4 ms gives 0 and 5 ms gives 1. Negative delays
    // become 0, and 10,000,000 ms would be 1,000,000 hundredths, so it is capped at 65535, the
    // most a 16-bit field holds.
    const Case cases[] = {{140, 14}, {4, 0}, {5, 1}, {-30, 0}, {10'000'000, 65535}};
    for (const Case& c : cases) {
        auto gif = rt::makeGifEncoderExtension();
        rt::BitmapData frame(2, 2, false, 0xFF336699);
        gif->create();
        gif->addFrame(frame);
        // Set between the two frames, so the first keeps a delay of 0.
        gif->setDelay(c.ms);
        gif->addFrame(frame);
        const rt::GifInfo info = infoOf(gif->finish());
        EXPECT_EQ(info.delaysCs, (std::vector<int>{0, c.cs})) << c.ms << " ms";
    }
}

TEST(GifEncoderExtension, RepeatWritesTheLoopBlockOnlyWhenAsked)
{
    struct Case {
        int repeat;
        int loop;
    };
    // 0 is written as a loop count, while -1 writes no block and is read back as -1. 70000 is cut
    // to 65535.
    const Case cases[] = {{0, 0}, {3, 3}, {70000, 65535}, {-1, -1}};
    for (const Case& c : cases) {
        auto gif = rt::makeGifEncoderExtension();
        rt::BitmapData frame(2, 2, false, 0xFF000000);
        gif->create();
        gif->setRepeat(c.repeat);
        gif->addFrame(frame);
        EXPECT_EQ(infoOf(gif->finish()).loopCount, c.loop) << c.repeat;
    }
}

TEST(GifEncoderExtension, CreateDropsTheGifInProgressAndFramesAreCopied)
{
    auto gif = rt::makeGifEncoderExtension();
    rt::BitmapData frame(4, 4, false, 0xFFFF0000);
    gif->addFrame(frame);
    // Discards the frame added above, so finish has nothing to return.
    gif->create();
    EXPECT_TRUE(gif->finish().empty());

    gif->addFrame(frame);
    frame.fillRect(frame.rect(), 0xFF00FF00);  // a later change must not reach the GIF
    gif->addFrame(frame);
    std::vector<std::uint32_t> firstPixels;
    const rt::GifInfo info = infoOf(gif->finish(), &firstPixels);
    EXPECT_EQ(info.frames, 2);
    EXPECT_EQ(firstPixels, (std::vector<std::uint32_t>{0xFF0000, 0x00FF00}));
    // The finish above handed over the GIF and left none in progress.
    EXPECT_TRUE(gif->finish().empty());
}

struct Fake {
    int id = 7;
};

TEST(Extensions, OpensWhatIsRegisteredAndSaysWhyNot)
{
    // Nothing is registered under the name yet: the extension is null and a reason is given.
    EXPECT_EQ(rt::Extensions::open<Fake>("test.fake").extension, nullptr);
    EXPECT_NE(rt::Extensions::open<Fake>("test.fake").error, "");
    {
        // The registration lasts as long as this object; after the block the same name no longer
        // opens.
        auto registration = rt::Extensions::add<Fake>("test.fake", [] { return std::make_shared<Fake>(); });
        auto opened = rt::Extensions::open<Fake>("test.fake");
        ASSERT_TRUE(opened.extension);
        EXPECT_EQ(opened.extension->id, 7);
        // The name matches but the type does not, so the lookup fails instead of passing a Fake
        // off as an encoder.
        EXPECT_FALSE(rt::Extensions::open<rt::GifEncoderExtension>("test.fake").extension);
    }
    EXPECT_FALSE(rt::Extensions::open<Fake>("test.fake").extension);
}

}  // namespace
