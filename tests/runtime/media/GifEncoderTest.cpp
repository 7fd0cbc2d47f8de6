// The GIF encoder against giflib as an independent decoder.
#include "runtime/media/GifDecoder.h"
#include "runtime/media/GifEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A source picture with tightly packed rows of 0xAARRGGBB pixels, so pixel (x, y) is at y * width
// + x. Reading through at() drops the alpha byte, to compare with decoded colours.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    std::uint32_t at(int x, int y) const { return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 0xFFFFFF; }
};

// Asks for the colours row by row, left to right, once per pixel, so a colour function with state,
// such as the noise case, gives the same picture on each run. Alpha is forced to opaque.
Frame filled(int w, int h, const std::function<std::uint32_t(int, int)>& colour)
{
    Frame f{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.argb[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 0xFF000000u | colour(x, y);
    return f;
}

std::vector<std::uint8_t> encode(const std::vector<Frame>& frames, int threads = 0, int delayCs = 14)
{
    rt::GifEncoder encoder(rt::GifEncoder::Options{threads, 0.5});
    encoder.setRepeat(0);
    for (const Frame& f : frames)
        encoder.addFrame(f.argb.data(), f.width, f.height, std::size_t(f.width) * 4, delayCs);
    return encoder.finish();
}

struct Decoded {
    rt::GifInfo info;
    std::vector<rt::Image> canvases;
};

Decoded decode(const std::vector<std::uint8_t>& bytes)
{
    Decoded d;
    // The canvas comes by reference, so each is copied to be compared later. A failed decode is
    // reported here and leaves info at its defaults, while canvases delivered before the failure
    // stay in the list.
    auto result = rt::decodeGif(bytes, [&](const rt::Image& canvas, int) { d.canvases.push_back(canvas); });
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message + " " + result.error().details);
    if (result.ok())
        d.info = result.value();
    return d;
}

// Decoded pixels are bytes in the order red, green, blue, alpha; 12 34 56 in hex becomes 0x123456,
// the form Frame::at gives.
std::uint32_t rgbAt(const rt::Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

std::vector<std::uint32_t> randomTable(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> table;
    // Repeats are drawn again, so the table holds exactly n different colours and the tests know
    // how much of a 256-entry palette they use.
    while (int(table.size()) < n) {
        const std::uint32_t c = rng() & 0xFFFFFF;
        if (std::find(table.begin(), table.end(), c) == table.end())
            table.push_back(c);
    }
    return table;
}

struct RoundTrip {
    std::string name;
    std::function<std::vector<Frame>()> frames;
};

class GifRoundTrip : public testing::TestWithParam<RoundTrip> {};

// With no more colours than the palette holds, every decoded frame is the
// source exactly, and opaque: this catches LZW, clear-code, sub-block and
// transparency faults.
TEST_P(GifRoundTrip, DecodesToTheSourceFramesExactly)
{
    const std::vector<Frame> frames = GetParam().frames();
    const Decoded d = decode(encode(frames));
    ASSERT_EQ(d.canvases.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const rt::Image& c = d.canvases[i];
        ASSERT_EQ(c.width, f.width);
        ASSERT_EQ(c.height, f.height);
        // Wrong pixels are counted so that a broken frame gives one failure and not one per pixel.
        int wrong = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (rgbAt(c, x, y) != f.at(x, y) || c.pixel(x, y)[3] != 255)
                    ++wrong;
        EXPECT_EQ(wrong, 0) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifRoundTrip,
    testing::Values(
        RoundTrip{"FewColoursThreeFrames",
                  [] {
                      const auto table = randomTable(200, 1);
                      std::vector<Frame> v;
                      for (int f = 0; f < 3; ++f)
                          v.push_back(filled(64, 48, [&](int x, int y) {
                              // A 20 by 20 square moves 8 pixels a frame: x runs from 10 to 29,
                              // then 18 to 37, then 26 to 45, uncovering background that must be
                              // repainted.
                              const bool moving = x >= 10 + 8 * f && x < 30 + 8 * f && y >= 10 && y < 30;
                              return moving ? table[std::size_t(x + y) % 200] : table[std::size_t(y / 4) % 50];
                          }));
                      return v;
                  }},
        RoundTrip{"NoiseOf255ColoursFillsTheCodeTable",
                  [] {
                      // With 255 colours, one entry of 256 is left for transparency. LZW codes end
                      // at 12 bits, so 65536 noisy pixels are far more than the 4096 codes can
                      // absorb without a reset of the table.
                      const auto table = randomTable(255, 2);
                      std::mt19937 rng(3);
                      std::vector<Frame> v;
                      for (int f = 0; f < 3; ++f)
                          v.push_back(filled(256, 256, [&](int, int) { return table[rng() % 255]; }));
                      return v;
                  }},
        RoundTrip{"OnePixel", [] { return std::vector<Frame>{filled(1, 1, [](int, int) { return 0x123456u; })}; }},
        RoundTrip{"OnePixelWideColumn",
                  [] {
                      return std::vector<Frame>{filled(1, 500, [](int, int y) { return std::uint32_t(y % 7) * 0x202020u; }),
                                                filled(1, 500, [](int, int y) { return std::uint32_t(y % 5) * 0x202020u; })};
                  }},
        RoundTrip{"IdenticalFrames",
                  [] {
                      Frame f = filled(40, 30, [](int x, int y) { return std::uint32_t(x % 8 * 32) << 16 | std::uint32_t(y % 8 * 32); });
                      return std::vector<Frame>{f, f, f};
                  }},
        RoundTrip{"SingleFrameOf256Colours",
                  [] {
                      // The 16 by 16 pixels use each of the 256 colours once. The palette is then
                      // full, which leaves no transparent entry, and a single frame needs none.
                      const auto table = randomTable(256, 4);
                      return std::vector<Frame>{filled(16, 16, [&](int x, int y) { return table[std::size_t(y * 16 + x)]; })};
                  }}),
    [](const testing::TestParamInfo<RoundTrip>& p) { return p.param.name; });

// Walks the blocks of a GIF file: what every player relies on.
struct Structure {
    std::string signature;
    int width = 0, height = 0;
    bool globalTable = false;
    // Stays -1 when the file has no loop block; 0 in the block itself means repeat without end.
    int loop = -1;
    struct Image {
        int delay = 0, disposal = 0;
        bool transparent = false;
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<Image> images;
    bool trailer = false;
};

// Expects a whole file as the encoder writes it, since the header and block fields are read
// directly at their offsets. Two-byte values come low byte first.
Structure walk(const std::vector<std::uint8_t>& b)
{
    Structure s;
    s.signature.assign(b.begin(), b.begin() + 6);
    s.width = b[6] | b[7] << 8;
    s.height = b[8] | b[9] << 8;
    s.globalTable = (b[10] & 0x80) != 0;
    // The low three bits n give 2^(n+1) colours of three bytes: n = 7 means 256 colours and 768
    // bytes, so the first block starts at 13 + 768 = 781.
    std::size_t p = 13 + (s.globalTable ? 3u * (2u << (b[10] & 7)) : 0u);
    // A frame's control block comes before its descriptor, so its values wait here until the
    // descriptor completes them, and are then cleared for the next frame.
    Structure::Image pending;
    auto skipSubBlocks = [&] {
        // Each sub-block is a length byte and that many bytes; a length of 0 ends the chain and is
        // stepped over too.
        while (b[p] != 0)
            p += b[p] + 1u;
        ++p;
    };
    while (p < b.size()) {
        if (b[p] == 0x3B) {
            s.trailer = true;
            break;
        }
        if (b[p] == 0x21 && b[p + 1] == 0xF9) {
            // Flags 0x05, for example, give disposal 5 >> 2 = 1 and a set transparent bit. The
            // whole block is eight bytes long.
            pending.disposal = (b[p + 3] >> 2) & 7;
            pending.transparent = b[p + 3] & 1;
            pending.delay = b[p + 4] | b[p + 5] << 8;
            p += 8;
        } else if (b[p] == 0x21 && b[p + 1] == 0xFF) {
            if (std::memcmp(&b[p + 3], "NETSCAPE2.0", 11) == 0)
                s.loop = b[p + 16] | b[p + 17] << 8;
            // Two bytes on is the length of the application name, so the name and the loop data
            // are skipped as ordinary sub-blocks.
            p += 2;
            skipSubBlocks();
        } else if (b[p] == 0x2C) {
            pending.x = b[p + 1] | b[p + 2] << 8;
            pending.y = b[p + 3] | b[p + 4] << 8;
            pending.w = b[p + 5] | b[p + 6] << 8;
            pending.h = b[p + 7] | b[p + 8] << 8;
            p += 10 + 1;  // descriptor, no local table, code size
            skipSubBlocks();
            s.images.push_back(pending);
            pending = {};
        } else {
            ADD_FAILURE() << "unexpected block " << int(b[p]) << " at " << p;
            break;
        }
    }
    return s;
}

std::vector<Frame> avatarLikeLoop(int frames, int w = 160, int h = 180)
{
    // A flat page colour, a static caption bar, and a shaded figure that moves.
    std::vector<Frame> v;
    for (int f = 0; f < frames; ++f)
        v.push_back(filled(w, h, [&](int x, int y) -> std::uint32_t {
            if (y < 12)
                return 0xD62575;
            // The centre swings up to 20 pixels to each side of the middle. Vertical distance is
            // scaled by 0.7, so the radius of 45 reaches about 64 rows up and down.
            const double cx = w / 2.0 + 20 * std::sin(f * 0.4), cy = h * 0.55;
            const double d = std::hypot(x - cx, (y - cy) * 0.7);
            if (d < 45) {
                const int shade = int(255 - d * 3 + x % 3);
                return std::uint32_t(shade) << 16 | std::uint32_t(std::clamp(int(180 - y / 2), 0, 255)) << 8 |
                       std::uint32_t((x * 5 + f) & 0xFF);
            }
            return 0xFAD8E9;
        }));
    return v;
}

TEST(GifEncoder, WritesALoopingGifWhoseFirstFrameCoversTheScreen)
{
    const auto frames = avatarLikeLoop(6);
    const Structure s = walk(encode(frames, 0, 14));
    EXPECT_EQ(s.signature, "GIF89a");
    EXPECT_EQ(s.width, 160);
    EXPECT_EQ(s.height, 180);
    EXPECT_TRUE(s.globalTable);
    EXPECT_EQ(s.loop, 0);
    EXPECT_TRUE(s.trailer);
    ASSERT_EQ(s.images.size(), frames.size());
    for (std::size_t i = 0; i < s.images.size(); ++i) {
        EXPECT_EQ(s.images[i].delay, 14) << i;
        // Disposal 1 keeps the picture on the canvas, which is what lets later frames carry only
        // the pixels that changed.
        EXPECT_EQ(s.images[i].disposal, 1) << i;
    }
    const Structure::Image& first = s.images[0];
    EXPECT_FALSE(first.transparent);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    EXPECT_EQ(first.w, 160);
    EXPECT_EQ(first.h, 180);
    // Later frames hold only the box where the figure moved.
    EXPECT_TRUE(s.images[1].transparent);
    // At height 180 the figure's centre is row 99 and its top about row 35, so a box starting past
    // row 12 shows that the static caption was left out.
    EXPECT_GT(s.images[1].y, 12);
}

TEST(GifEncoder, RepeatAndDelayFollowTheCaller)
{
    rt::GifEncoder encoder;
    const Frame f = filled(4, 4, [](int x, int) { return x ? 0xFF0000u : 0x00FF00u; });
    encoder.setRepeat(-1);
    encoder.addFrame(f.argb.data(), 4, 4, 16, 7);
    encoder.addFrame(f.argb.data(), 4, 4, 16, 20);
    const auto bytes = encoder.finish();
    const Structure s = walk(bytes);
    EXPECT_EQ(s.loop, -1);
    ASSERT_EQ(s.images.size(), 2u);
    EXPECT_EQ(s.images[0].delay, 7);
    EXPECT_EQ(s.images[1].delay, 20);
    // An unchanged frame still stands for its time, as one transparent pixel.
    EXPECT_EQ(s.images[1].w, 1);
    EXPECT_EQ(s.images[1].h, 1);
    EXPECT_TRUE(s.images[1].transparent);
    // The first finish hands over the file and leaves nothing to write, so a second call gives no
    // bytes.
    EXPECT_TRUE(encoder.finish().empty());
}

TEST(GifEncoder, SameBytesWhateverTheThreadCount)
{
    const auto frames = avatarLikeLoop(8);
    // One thread gives the reference; whole files are compared, so palette choice and block layout
    // must match as well.
    const auto one = encode(frames, 1);
    EXPECT_EQ(encode(frames, 4), one);
    EXPECT_EQ(encode(frames, 0), one);
}

double psnr(const std::vector<Frame>& frames, const Decoded& d)
{
    double se = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int y = 0; y < frames[i].height; ++y)
            for (int x = 0; x < frames[i].width; ++x) {
                const std::uint32_t a = frames[i].at(x, y), b = rgbAt(d.canvases[i], x, y);
                for (int s = 0; s < 24; s += 8) {
                    const double e = double((a >> s) & 0xFF) - double((b >> s) & 0xFF);
                    se += e * e;
                    ++n;
                }
            }
    // The result is in decibels over all three channels. An error of 6 in every channel has a mean
    // square of 36, and 65025 / 36 gives about 32.6, just over the bound of 32 used below;
    // identical pictures give infinity.
    return 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

TEST(GifEncoder, ManyColoursKeepFlatAreasExactAndTheRestClose)
{
    const auto frames = avatarLikeLoop(4);
    const Decoded d = decode(encode(frames));
    ASSERT_EQ(d.canvases.size(), frames.size());
    for (const rt::Image& c : d.canvases) {
        // The figure stays within columns 15 to 145, so column 2 is page in every frame, and row 5
        // lies above the figure.
        EXPECT_EQ(rgbAt(c, 2, 100), 0xFAD8E9u);  // the page colour
        EXPECT_EQ(rgbAt(c, 80, 5), 0xD62575u);   // the caption bar
    }
    EXPECT_GT(psnr(frames, d), 32.0);
}

TEST(GifEncoder, AFrameOfAnotherSizeIsClippedToTheFirst)
{
    rt::GifEncoder encoder;
    const Frame big = filled(8, 8, [](int, int) { return 0x0000FFu; });
    const Frame small = filled(4, 12, [](int, int) { return 0xFF0000u; });
    encoder.addFrame(big.argb.data(), 8, 8, 32, 10);
    encoder.addFrame(small.argb.data(), 4, 12, 16, 10);
    const Decoded d = decode(encoder.finish());
    ASSERT_EQ(d.canvases.size(), 2u);
    // Pixel (3, 7) is in the last row and column the two sizes share. Pixel (6, 2) lies outside
    // the second picture and reads black, not the blue of the first frame.
    EXPECT_EQ(rgbAt(d.canvases[1], 3, 7), 0xFF0000u);
    EXPECT_EQ(rgbAt(d.canvases[1], 6, 2), 0x000000u);
}

// Hostile files are refused before they cost memory.
struct Hostile {
    std::string name;
    std::function<std::vector<std::uint8_t>()> bytes;
    rt::GifLimits limits;
};

class GifDecoderBounds : public testing::TestWithParam<Hostile> {};

TEST_P(GifDecoderBounds, RefusesTheFile)
{
    const auto bytes = GetParam().bytes();
    int frames = 0;
    auto result = rt::decodeGif(bytes, [&](const rt::Image&, int) { ++frames; }, GetParam().limits);
    EXPECT_FALSE(result.ok());
}

// A valid file for the cases to damage. Three greys shift one step each frame, so every pixel
// changes from one frame to the next.
std::vector<std::uint8_t> smallGif(int frames = 2)
{
    std::vector<Frame> v;
    for (int i = 0; i < frames; ++i)
        v.push_back(filled(8, 6, [i](int x, int y) { return std::uint32_t((x + y + i) % 3) * 0x404040u; }));
    return encode(v);
}

// The last two cases keep the file whole and fail on a limit: four frames against 3, and three
// frames of 8 * 6 = 48 pixels, 144 together, against 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifDecoderBounds,
    testing::Values(
        Hostile{"NotAGif", [] { return std::vector<std::uint8_t>{'P', 'N', 'G', 0, 0, 0, 0, 0}; }, {}},
        Hostile{"WrongVersion",
                [] {
                    auto b = smallGif();
                    b[4] = '8';
                    return b;
                },
                {}},
        Hostile{"ScreenTooWide",
                [] {
                    auto b = smallGif();
                    b[6] = 0x01;
                    b[7] = 0x10;  // 4097
                    return b;
                },
                {}},
        Hostile{"FrameOutsideTheScreen",
                [] {
                    auto b = smallGif(1);
                    // the image descriptor follows the header, table, loop block and control block
                    const std::size_t desc = 13 + 768 + 19 + 8;
                    b[desc + 1] = 5;  // left 5 with width 8 on a screen 8 wide
                    return b;
                },
                {}},
        Hostile{"Truncated",
                [] {
                    auto b = smallGif();
                    b.resize(b.size() - 12);
                    return b;
                },
                {}},
        Hostile{"NoTrailer",
                [] {
                    auto b = smallGif();
                    // Takes only the trailer, so both frames are still whole and the file must be
                    // refused all the same.
                    b.pop_back();
                    return b;
                },
                {}},
        Hostile{"TooManyFrames", [] { return smallGif(4); }, rt::GifLimits{2048, 3, 64'000'000}},
        Hostile{"DecodedAreaTooLarge", [] { return smallGif(3); }, rt::GifLimits{2048, 300, 100}}),
    [](const testing::TestParamInfo<Hostile>& p) { return p.param.name; });

TEST(GifDecoder, ReportsLoopAndDelays)
{
    const Decoded d = decode(smallGif(3));
    EXPECT_EQ(d.info.width, 8);
    EXPECT_EQ(d.info.height, 6);
    EXPECT_EQ(d.info.frames, 3);
    EXPECT_EQ(d.info.loopCount, 0);
    EXPECT_EQ(d.info.delaysCs, (std::vector<int>{14, 14, 14}));
}

}  // namespace
