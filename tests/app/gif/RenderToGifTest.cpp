/*
 * Checks the steps that turn a playing motion into a GIF, each without a running scene.
 * RenderToGif::frameSize gives the picture size from the viewport, CaptureClock decides for each
 * clock value whether a frame is taken, and drawCaption and composeFrame build the picture from a
 * read-back and a caption layer. GifEncoderExtension then hands frames to an encoder found by its
 * identifier. Sizes and margins come from static members of App and GameView, so a test that sets
 * them puts them back at its end.
 */
#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/convert/RenderToGif.h"
#include "app/extensions/GifEncoderExtension.h"
#include "app/utils/Scene3DUtil.h"
#include "runtime/device/Extensions.h"
#include "runtime/device/GifEncoderExtension.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Sprite.h"
#include "runtime/media/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovira {
namespace {

using Step = RenderToGif::CaptureClock::Step;

// Collects trace lines for as long as it lives. The sink holds this object's address, so it must
// be cleared in the destructor, or a later trace would write into a dead vector. Lines are copied,
// since a string_view does not own its text.
struct Traces {
    Traces() { App::traceSink = [this](std::string_view line) { lines.emplace_back(line); }; }
    ~Traces() { App::traceSink = nullptr; }
    std::vector<std::string> lines;
};

TEST(RenderToGif, FrameSizeFollowsTheViewportInWholePixels)
{
    struct Case {
        int vw, vh, gw;
        RenderToGif::Size expected;
    };
    // The height is cut to whole units before it is halved and cut again. For 1080 x 1920 at width
    // 640 this gives 1137.8, then 1137, then 568.5 and finally 568.
    const Case cases[] = {
        {640, 720, 640, {320, 360}},    // 2:3 screen, one pixel a design unit
        {720, 960, 480, {240, 320}},    // design width 480
        {1080, 1440, 640, {320, 426}},  // 640 x 853 before the half
        {1077, 1436, 640, {320, 426}},  // 640 / 1077 x 1077 must stay 640 wide
        {1162, 1549, 640, {320, 426}},
        {1080, 1920, 640, {320, 568}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderToGif::frameSize(c.vw, c.vh, c.gw), c.expected) << c.vw << " x " << c.vh;
}

TEST(RenderToGif, ViewportHeightDropsTheFraction)
{
    App::SCENE_WIDTH = 750;
    App::SCENE_HEIGHT = 1334;
    // Three quarters of 1334 is 1000.5, and the half pixel has to be dropped, not rounded up.
    EXPECT_EQ(Scene3DUtil::mainViewport().height, 1000);
    // The scene size is shared by all tests in the process.
    App::reset();
}

TEST(RenderToGif, CaptureEndsAtTheWrapOrTheLabelsLength)
{
    struct Case {
        const char* what;
        int labelLength;
        std::vector<double> clock;
        std::vector<Step> expected;
    };
    // A clock value below the last whole frame seen ends the capture: in the second row 1 comes
    // after 2. In the last row 1 comes after 1.5, which lies in the same whole frame, so it is
    // captured and does not end anything.
    const Case cases[] = {
        {"wrap ends, the wrap frame is not captured", 48, {0, 1, 2, 0},
         {Step::Capture, Step::Capture, Step::Capture, Step::End}},
        {"fractional frame skipped but raises the last seen", 48, {0, 1.5, 2, 1},
         {Step::Capture, Step::Skip, Step::Capture, Step::End}},
        {"ticks without a drawing are simply absent", 48, {0, 2, 4, 0},
         {Step::Capture, Step::Capture, Step::Capture, Step::End}},
        {"a 1.5 after 1 is not a wrap", 48, {1, 1.5, 1}, {Step::Capture, Step::Skip, Step::Capture}},
    };
    for (const auto& c : cases) {
        RenderToGif::CaptureClock clock;
        clock.start(c.labelLength);
        std::vector<Step> steps;
        for (double f : c.clock)
            steps.push_back(clock.next(f));
        EXPECT_EQ(steps, c.expected) << c.what;
    }
}

TEST(RenderToGif, ACaptureIsFullAtTheLabelsLengthAtLeastOne)
{
    // A length of 0 counts as 1; otherwise a clock without keyframes would have no frame to
    // capture.
    for (int length : {1, 0}) {  // a one-frame motion; a clock with no label or keyframes
        RenderToGif::CaptureClock clock;
        clock.start(length);
        EXPECT_EQ(clock.next(0), Step::Capture);
        EXPECT_TRUE(clock.full()) << length;
    }
    RenderToGif::CaptureClock clock;
    clock.start(48);
    // Frames 0 to 46 make 47 captures, one short of the label's 48, so the clock must not be full
    // yet.
    for (int f = 0; f < 47; ++f)
        ASSERT_EQ(clock.next(f), Step::Capture);
    EXPECT_FALSE(clock.full());
    EXPECT_EQ(clock.next(47), Step::Capture);
    EXPECT_TRUE(clock.full());
    EXPECT_EQ(clock.captured(), 48);
}

TEST(RenderToGif, FrameIsTheScaledReadBackWithTheCaptionCutAtItsEdges)
{
    GameView::game_width = 480;
    App::OFFSETX = 0;
    App::OFFSETY = 0;
    rt::Image readBack(720, 960);
    // Four bytes a pixel in the order red, green, blue, alpha, which gives the 0x102030 expected
    // below.
    for (std::size_t i = 0; i < readBack.rgba.size(); i += 4) {
        readBack.rgba[i] = 0x10;
        readBack.rgba[i + 1] = 0x20;
        readBack.rgba[i + 2] = 0x30;
        readBack.rgba[i + 3] = 0xFF;
    }
    const RenderToGif::Size size = RenderToGif::frameSize(720, 960, 480);
    // A caption from design (0, 0) to (200, 1000): beyond the 3D view at the bottom.
    auto layer = std::make_shared<rt::Sprite>();
    layer->graphics().beginFill(0xFF0000);
    layer->graphics().drawRect(0, 0, 200, 1000);
    layer->graphics().endFill();
    // The frame is 240 wide for a design width of 480, so the caption is drawn at half scale: 100
    // wide and 500 high, of which the frame keeps 320 rows.
    auto caption = RenderToGif::drawCaption(*layer, size);

    // Composing a frame does not need an encoder; these tests register none under this name.
    RenderToGif renderer("test.none");
    auto frame = renderer.composeFrame(readBack, caption.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 240);
    EXPECT_EQ(frame->height(), 320);
    EXPECT_EQ(frame->getPixel(10, 10), 0xFF0000u);     // caption at half scale from the corner
    EXPECT_EQ(frame->getPixel(10, 319), 0xFF0000u);    // still there at F's bottom edge, cut below it
    EXPECT_EQ(frame->getPixel(120, 10), 0x102030u);    // right of the caption's 100 pixels: the scene
    EXPECT_EQ(frame->getPixel32(239, 0) >> 24, 0xFFu);  // opaque
    // The width is static and would otherwise change the caption scale in later tests.
    GameView::game_width = 0;
}

TEST(RenderToGif, CaptionFollowsTheMarginsOfATallScreen)
{
    GameView::game_width = 640;
    App::OFFSETX = 0;
    // The margin is in design units. At 320 pixels for 640 units it becomes 80 pixels, so the
    // 20-unit square fills about rows 80 to 89.
    App::OFFSETY = 160;
    auto layer = std::make_shared<rt::Sprite>();
    layer->graphics().beginFill(0x00FF00);
    layer->graphics().drawRect(0, 0, 20, 20);
    layer->graphics().endFill();
    auto caption = RenderToGif::drawCaption(*layer, {320, 480});
    // Design y 0 is 160 units down the viewport, 80 pixels in F.
    EXPECT_EQ(caption->getPixel32(5, 79) >> 24, 0u);
    // Rows 79 and 81 are read and row 80 is passed over, so the test does not depend on how the
    // edge itself is drawn.
    EXPECT_EQ(caption->getPixel32(5, 81), 0xFF00FF00u);
    App::OFFSETY = 0;
    GameView::game_width = 0;
}

// Writes one line per call into a vector owned by the test, which must therefore outlive the
// recorder. Frames are noted by width only, as their pixels do not matter here.
class Recorder final : public rt::GifEncoderExtension {
public:
    explicit Recorder(std::vector<std::string>& calls) : calls_(calls) {}
    void create() override { calls_.push_back("create"); }
    void setDelay(int ms) override { calls_.push_back("setDelay " + std::to_string(ms)); }
    void setRepeat(int r) override { calls_.push_back("setRepeat " + std::to_string(r)); }
    void addFrame(const rt::BitmapData& frame) override
    {
        calls_.push_back("addFrame " + std::to_string(frame.width()));
    }
    // Returns fixed bytes, so the test can tell that the wrapper hands on the encoder's own
    // result.
    std::vector<std::uint8_t> finish() override
    {
        calls_.push_back("finish");
        return {'G', 'I', 'F'};
    }

private:
    std::vector<std::string>& calls_;
};

TEST(GifEncoderWrapper, PassesEveryCallThroughUnchanged)
{
    std::vector<std::string> calls;
    // The factory keeps a reference to calls; declared earlier, calls is destroyed after the
    // registration.
    auto registration = rt::Extensions::add<rt::GifEncoderExtension>(
        "test.recorder", [&calls] { return std::make_shared<Recorder>(calls); });
    GifEncoderExtension gif("test.recorder");
    ASSERT_TRUE(gif.available());
    gif.start();
    gif.setRepeat(0);
    gif.setDelay(140);
    // Width and height differ, so the recorded 7 can only be the width.
    rt::BitmapData frame(7, 3, false);
    gif.addFrame(frame);
    EXPECT_EQ(gif.finish(), (std::vector<std::uint8_t>{'G', 'I', 'F'}));
    // The wrapper's start() reaches the encoder as create(), and the other calls arrive in the
    // order they were made.
    EXPECT_EQ(calls, (std::vector<std::string>{"create", "setRepeat 0", "setDelay 140", "addFrame 7", "finish"}));
}

TEST(GifEncoderWrapper, UnknownIdentifierTracesAndEveryCallDoesNothing)
{
    // Must be in place before the wrapper is built, because the constructor is what traces the
    // unknown identifier.
    Traces traces;
    GifEncoderExtension gif("test.nobody");
    EXPECT_FALSE(gif.available());
    ASSERT_EQ(traces.lines.size(), 1u);
    // rfind with position 0 looks only at the start of the line, so this is a prefix check.
    EXPECT_EQ(traces.lines[0].rfind("e:", 0), 0u) << traces.lines[0];
    gif.start();
    gif.setRepeat(0);
    gif.setDelay(140);
    gif.addFrame(rt::BitmapData(2, 2, false));
    EXPECT_TRUE(gif.finish().empty());
}

}  // namespace
}  // namespace tovira
