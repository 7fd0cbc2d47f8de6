/*
 * Feeds GifPlayer with GIFs assembled byte by byte and checks how it decodes, times, refuses and
 * downloads them. GifWriter builds the bytes, and PlayerFixture supplies a loop, a clock, a
 * captured log and a list of the events heard. A test starts a load, pumps the loop with
 * awaitHeard() until "complete" or "ioError" arrives, and only then looks at the result. Playback
 * is driven separately by step(), which moves the clock by hand, so frame changes can be checked
 * to the millisecond.
 */
#include "StageFixture.h"

#include "runtime/core/Log.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/GifPlayer.h"
#include "runtime/display/IOErrorEvent.h"
#include "runtime/io/HttpClient.h"

#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rt {
namespace {

// Writes GIFs by hand, so that every field a hostile file could set is ours to set.
class GifWriter {
public:
    // A global table of 2^bits colours: red, green, blue, white, then greys.
    GifWriter& header(int w, int h, int tableBits = 2, const char* signature = "GIF89a")
    {
        // Copies six characters and not the closing null, so a signature passed in must have at
        // least six.
        bytes_.insert(bytes_.end(), signature, signature + 6);
        u16(w);
        u16(h);
        // The top bit says that a global table follows, and the low three bits hold its size as
        // bits minus one: tableBits 2 gives 0x81 and four colours. With 0 there is no table and
        // the flag stays clear. The two zero bytes after it are the background index and the
        // aspect ratio.
        bytes_.push_back(tableBits > 0 ? std::uint8_t(0x80 | (tableBits - 1)) : 0);
        bytes_.push_back(0);
        bytes_.push_back(0);
        if (tableBits > 0)
            table(1 << tableBits);
        return *this;
    }
    GifWriter& gce(int delayCs, int transparent = -1)
    {
        // A graphic control block with four bytes of data. The 0x04 asks for the frame to be left
        // in place, and the lowest bit says whether the transparent index counts. The delay is in
        // hundredths of a second.
        bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, std::uint8_t(0x04 | (transparent >= 0 ? 1 : 0))});
        u16(delayCs);
        bytes_.push_back(std::uint8_t(transparent >= 0 ? transparent : 0));
        bytes_.push_back(0);
        return *this;
    }
    GifWriter& comment()
    {
        bytes_.insert(bytes_.end(), {0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0});
        return *this;
    }
    GifWriter& unknownApplication()
    {
        // An 11-byte application name, then one block of two data bytes and the zero that ends the
        // list. A decoder that does not know the name has to skip by these lengths.
        bytes_.insert(bytes_.end(), {0x21, 0xFF, 11, 'X', 'X', 'X', 'X', 'X', 'X', 'X', 'X', '1', '.', '0', 2, 7, 7, 0});
        return *this;
    }
    // A frame of one colour index (every pixel), optionally with its own table.
    GifWriter& image(int x, int y, int w, int h, int index, bool localTable = false)
    {
        // Position and size are written as given, without a check against the screen, so that a
        // test can place a frame outside it or give it no width.
        bytes_.push_back(0x2C);
        u16(x);
        u16(y);
        u16(w);
        u16(h);
        // 0x81 announces a local table of four colours, which is the number table(4) writes.
        bytes_.push_back(localTable ? 0x81 : 0);
        if (localTable)
            table(4);
        // Code size 2: a clear before every pixel keeps every code 3 bits wide.
        bytes_.push_back(2);
        std::vector<std::uint8_t> data;
        std::uint32_t acc = 0;
        int bits = 0;
        // Packs 3-bit codes lowest bit first and moves each full byte out. Codes 4, 1, 4 make 4 +
        // 8 + 256 = 268, or 0x10C: byte 0x0C goes out and one bit of value 1 waits for the next
        // code.
        auto code = [&](int c) {
            acc |= std::uint32_t(c) << bits;
            bits += 3;
            while (bits >= 8) {
                data.push_back(std::uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        // With code size 2, code 4 clears and code 5 ends, so index must be 0 to 3. An empty frame
        // writes the end code alone.
        for (int i = 0; i < w * h; ++i) {
            code(4);
            code(index);
        }
        code(5);
        // The last code may leave a part of a byte, which goes out filled up with zero bits. A 4 x
        // 4 frame has 33 codes, or 99 bits, and so takes 13 bytes.
        if (bits > 0)
            data.push_back(std::uint8_t(acc));
        // A block's length is a single byte, so longer data is split into blocks of at most 255.
        // The zero length after the loop ends the list.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            bytes_.push_back(std::uint8_t(n));
            bytes_.insert(bytes_.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        bytes_.push_back(0);
        return *this;
    }
    GifWriter& trailer()
    {
        bytes_.push_back(0x3B);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
    void u16(int v)
    {
        bytes_.push_back(std::uint8_t(v & 0xFF));
        bytes_.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    void table(int n)
    {
        // Index 0 is red in every table, global or local, and the greys begin at index 4. A table
        // of two colours holds red and green.
        const std::uint8_t first[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                bytes_.push_back(i < 4 ? first[i][c] : std::uint8_t(i));
    }
    std::vector<std::uint8_t> bytes_;
};

// Frames of 4 x 4, frame i all of colour i % 4.
std::vector<std::uint8_t> animation(int frames, int delayCs)
{
    GifWriter g;
    g.header(4, 4);
    for (int i = 0; i < frames; ++i)
        g.gce(delayCs).image(0, 0, 4, 4, i % 4);
    return g.trailer().bytes();
}

// Made as a local in the test bodies and not through TEST_F, so that each case of a table starts
// with a new loop, an empty event list and its own log.
struct PlayerFixture : testing::StageFixture {
    std::vector<std::string> heard;
    LogCapture log;

    // The listeners write into this fixture, so the fixture has to be declared before the player
    // and outlive it. The error text is joined to the event name, which is why tests compare the
    // beginning of the string.
    std::shared_ptr<GifPlayer> makePlayer(GifLimits limits = {})
    {
        auto p = std::make_shared<GifPlayer>(loop, limits);
        p->on("complete", [this](Event&) { heard.push_back("complete"); });
        p->on<IOErrorEvent>("ioError", [this](IOErrorEvent& e) { heard.push_back("ioError " + e.text()); });
        return p;
    }
    // Stops pumping at the first event. Callers assert the result before they index the list,
    // which could otherwise be empty.
    bool awaitHeard() { return test::pumpUntil(loop, [this] { return !heard.empty(); }); }
    // One displayed frame later by `ms` on the loop's clock.
    void step(double ms)
    {
        // The clock moves first, because the frame callbacks must see the new time.
        clock.advance(ms);
        loop.runFrameCallbacks();
    }
};

TEST(GifPlayer, DecodesOffTheLoopScalesEveryFrameToItsSizeAndThenCompletes)
{
    PlayerFixture f;
    auto player = f.makePlayer();
    // Set before loading, so the 4 x 4 frames are scaled up to 192 x 255. The bitmap sizes below
    // show that the pixel data itself has this size.
    player->setSize(192, 255);
    player->setSmoothing(true);
    player->loadBytes(animation(3, 14));
    EXPECT_TRUE(f.heard.empty()) << "completion comes from the loop";
    ASSERT_TRUE(f.awaitHeard());
    ASSERT_EQ(f.heard, std::vector<std::string>{"complete"});
    EXPECT_TRUE(player->loaded());
    EXPECT_EQ(player->frameCount(), 3);
    ASSERT_EQ(player->numChildren(), 1);
    auto* shown = dynamic_cast<Bitmap*>(player->childAt(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->smoothing());
    EXPECT_EQ(shown->bitmapData()->width(), 192);
    EXPECT_EQ(shown->bitmapData()->height(), 255);
    EXPECT_EQ(shown->bitmapData()->getPixel32(96, 128), 0xFFFF0000u);  // frame 0 is red
}

TEST(GifPlayer, FramesFollowTheirDelaysOnTheLoopClockAndShortDelaysPlayAsATenth)
{
    struct Case {
        int delayCs;
        double shownMs;
    };
    // A delay of 2 hundredths is played as written, 20 ms, while 0 and 1 are stretched to 100 ms.
    // The limit therefore lies between 1 and 2.
    for (const Case c : {Case{14, 140}, Case{0, 100}, Case{1, 100}, Case{2, 20}}) {
        SCOPED_TRACE(c.delayCs);
        PlayerFixture f;
        auto player = f.makePlayer();
        player->loadBytes(animation(3, c.delayCs));
        ASSERT_TRUE(f.awaitHeard());
        const std::vector<int> expected = {0, 1, 2, 0, 1};  // it loops for ever
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(player->currentFrame(), expected[i]) << i;
            // Stops one millisecond short of the change, where the old frame must still stand. The
            // last millisecond then brings the next one.
            f.step(c.shownMs - 1);
            EXPECT_EQ(player->currentFrame(), expected[i]) << "still frame " << expected[i];
            f.step(1);
        }
    }
}

TEST(GifPlayer, HostileOrBrokenGifsNeverComplete)
{
    const auto valid = animation(2, 14);
    // Takes away the trailer, the closing zero and six of the 13 data bytes of the second frame,
    // so the data ends in the middle of a block.
    std::vector<std::uint8_t> truncated(valid.begin(), valid.end() - 8);
    std::vector<std::uint8_t> noTrailer(valid.begin(), valid.end() - 1);
    GifWriter tooMany;
    tooMany.header(2, 2);
    // One frame more than the 300 accepted in the test after this one. They are single pixels, so
    // that the count is at fault and not the area.
    for (int i = 0; i < 301; ++i)
        tooMany.image(0, 0, 1, 1, 0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        GifLimits limits;
    };
    // Some cases sit just past a limit: 2049 columns against 2048, a frame at x 3 that is 2 wide
    // on a screen of 4, and three frames of 4 x 4, which make 48 pixels against a bound of 47.
    const Case cases[] = {
        {"empty", {}, {}},
        {"another signature", GifWriter().header(4, 4, 2, "GIF88a").image(0, 0, 4, 4, 0).trailer().bytes(), {}},
        {"a screen of no width", GifWriter().header(0, 4).image(0, 0, 1, 1, 0).trailer().bytes(), {}},
        {"a screen wider than 2048", GifWriter().header(2049, 1).image(0, 0, 1, 1, 0).trailer().bytes(), {}},
        {"a frame reaching past the screen", GifWriter().header(4, 4).image(3, 0, 2, 1, 0).trailer().bytes(), {}},
        {"a frame of no width", GifWriter().header(4, 4).image(0, 0, 0, 1, 0).trailer().bytes(), {}},
        {"no colour table at all", GifWriter().header(4, 4, 0).image(0, 0, 4, 4, 0).trailer().bytes(), {}},
        {"301 frames", tooMany.trailer().bytes(), {}},
        {"a decoded area above the bound", animation(3, 14), GifLimits{.maxDecodedArea = 47}},
        {"data cut inside a frame", truncated, {}},
        {"no trailer", noTrailer, {}},
        {"no frame", GifWriter().header(4, 4).trailer().bytes(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        auto player = f.makePlayer(c.limits);
        player->setSize(192, 255);
        player->loadBytes(c.bytes);
        ASSERT_TRUE(f.awaitHeard());
        // Exactly one event: a refused file must not report "complete" beside its error, or report
        // the error twice.
        ASSERT_EQ(f.heard.size(), 1u);
        EXPECT_EQ(f.heard[0].rfind("ioError", 0), 0u) << f.heard[0];
        EXPECT_FALSE(player->loaded());
        EXPECT_EQ(player->numChildren(), 0);
        EXPECT_TRUE(f.log.contains("GifPlayer: cannot decode")) << f.log.text();
    }
}

TEST(GifPlayer, ToleratedOddities)
{
    GifWriter oddities;
    oddities.header(4, 4, 1).comment().unknownApplication();  // a table of two colours
    oddities.gce(14).image(0, 0, 4, 4, 3);                   // index 3 lies outside it
    oddities.gce(14).image(0, 0, 4, 4, 0, true);             // a local table
    // Exactly at the frame limit, and without any control blocks, so frames that state no delay
    // are accepted too.
    GifWriter most;
    most.header(2, 2);
    for (int i = 0; i < 300; ++i)
        most.image(0, 0, 1, 1, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int frames;
    };
    const Case cases[] = {{"comments, unknown blocks, indices past the table", oddities.trailer().bytes(), 2},
                          {"300 frames", most.trailer().bytes(), 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture f;
        auto player = f.makePlayer();
        player->loadBytes(c.bytes);
        ASSERT_TRUE(f.awaitHeard());
        ASSERT_EQ(f.heard, std::vector<std::string>{"complete"});
        EXPECT_EQ(player->frameCount(), c.frames);
    }
    PlayerFixture f;
    auto player = f.makePlayer();
    // The trailer was added to this writer when the case table was built, so bytes() already gives
    // a finished file. The player is left on frame 0, the one with the index outside its table.
    player->loadBytes(oddities.bytes());
    ASSERT_TRUE(f.awaitHeard());
    auto* shown = dynamic_cast<Bitmap*>(player->childAt(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->bitmapData()->getPixel32(1, 1) >> 24, 0u) << "an index past the table is transparent";
}

TEST(GifPlayer, DownloadsOnlyA2xxAnswerOfAtMostSixteenMegabytes)
{
    test::LoopbackServer peer;
    const auto gif = animation(2, 14);
    peer.server().Get("/ok.gif", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(gif.begin(), gif.end()), "image/gif");
    });
    // Sends the same good GIF as the first path, so that the status alone can be the reason for
    // refusing it.
    peer.server().Get("/gone.gif", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(std::string(gif.begin(), gif.end()), "image/gif");
    });
    peer.server().Get("/huge.gif", [&](const httplib::Request&, httplib::Response& res) {
        // One byte above the limit, and it begins with a complete GIF, so that the size and not
        // the content is what is wrong with it.
        std::string body(std::size_t(GifPlayer::kMaxDownloadBytes) + 1, '\0');
        std::copy(gif.begin(), gif.end(), body.begin());
        res.set_content(body, "image/gif");
    });
    // Started once all the paths are registered, so that no request can find one missing.
    peer.start();
    struct Case {
        const char* path;
        const char* heard;
    };
    for (const Case c : {Case{"/ok.gif", "complete"}, Case{"/gone.gif", "ioError"}, Case{"/huge.gif", "ioError"}}) {
        SCOPED_TRACE(c.path);
        PlayerFixture f;
        // Built on the fixture's loop, so that pumping that loop in awaitHeard() also brings in
        // the download.
        HttpClient http(f.loop);
        auto player = f.makePlayer();
        player->load(peer.url(c.path), http);
        ASSERT_TRUE(f.awaitHeard());
        ASSERT_EQ(f.heard.size(), 1u);
        EXPECT_EQ(f.heard[0].rfind(c.heard, 0), 0u) << f.heard[0];
    }
}

}  // namespace
}  // namespace rt
