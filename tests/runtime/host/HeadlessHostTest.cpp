/*
 * Drives the windowless host, which runs the application on virtual time and composes frames that
 * can be read back. advance() runs display frames of a sixtieth of a second, and injected input
 * reaches the stage through a frame as well. Within a frame, input comes first, then timers,
 * posted work, frame callbacks and the 3D layer. A recording layer logs its calls to show that
 * order and supplies a blue texture for the screenshots.
 */
#include "runtime/host/HeadlessHost.h"

#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A 3D layer stand-in that records the host's calls and shows one colour.
class RecordingLayer final : public rt::Layer3D {
public:
    // Keeps a reference to the log, which must exist for as long as frames run.
    RecordingLayer(std::vector<std::string>& log, rt::RectI viewport) : log_(log), viewport_(viewport) {}
    // Must not write to the log: in the tests it is destroyed before the host, which still holds
    // the layer.
    ~RecordingLayer() override
    {
        if (texture_)
            glDeleteTextures(1, &texture_);
    }
    void advanceTo(double nowMs) override
    {
        lastNow = nowMs;
        log_.push_back("advance");
    }
    // Returns true only for the drawing that makes the texture. Later calls are logged too but
    // report nothing new.
    bool drawIfNeeded() override
    {
        log_.push_back("draw");
        if (!texture_) {
            // Made on the first drawing, with the host's context current.
            const std::array<std::uint8_t, 4> blue = {0, 0, 255, 255};
            glGenTextures(1, &texture_);
            glBindTexture(GL_TEXTURE_2D, texture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, blue.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            return true;
        }
        return false;
    }
    unsigned colorTexture() const override { return texture_; }
    rt::RectI viewport() const override { return viewport_; }
    bool visible() const override { return true; }

    double lastNow = -1;

private:
    std::vector<std::string>& log_;
    rt::RectI viewport_;
    GLuint texture_ = 0;
};

std::unique_ptr<rt::HeadlessHost> makeHost(int w, int h)
{
    std::string error;
    auto host = rt::HeadlessHost::create(w, h, &error);
    // ASSERT macros need a function returning void, so this only records the failure and the
    // callers assert on the pointer.
    EXPECT_TRUE(host) << error;
    return host;
}

std::array<int, 4> pixel(const rt::Image& img, int x, int y)
{
    const auto* p = img.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

TEST(HeadlessHostTest, AdvanceRunsWholeDisplayFramesOfVirtualTime)
{
    struct Case {
        double ms;
        std::uint64_t frames;
        double nowMs;
    };
    // Time is rounded up to whole frames of 16.67 ms: 16 ms runs one frame, 17 ms runs two and
    // ends at 33.33 ms, and 0 runs none.
    const Case cases[] = {{1000, 60, 1000}, {16, 1, 1000.0 / 60}, {17, 2, 2000.0 / 60}, {0, 0, 0}};
    for (const auto& c : cases) {
        auto host = makeHost(32, 48);
        ASSERT_TRUE(host);
        int frames = 0;
        rt::ScopedConnection counting = host->loop().onFrame([&] { ++frames; });
        host->advance(c.ms);
        EXPECT_EQ(host->frameCount(), c.frames) << c.ms;
        EXPECT_EQ(frames, static_cast<int>(c.frames)) << c.ms;
        EXPECT_DOUBLE_EQ(host->loop().now(), c.nowMs) << c.ms;
    }
}

TEST(HeadlessHostTest, FramesGoOnFromAClockMovedOnByHand)
{
    auto host = makeHost(32, 48);
    ASSERT_TRUE(host);
    host->advance(100);
    bool fired = false;
    host->loop().setTimeout(500, [&] { fired = true; });
    // The clock goes from 100 to 600 ms without a frame, so the timer is due but has not run. The
    // next frame fires it and adds its own 16.67 ms, giving 616.67.
    host->manualClock().advance(500);
    host->frame();
    EXPECT_TRUE(fired);
    const double afterJump = host->loop().now();
    EXPECT_NEAR(afterJump, 100 + 500 + 1000.0 / 60, 1e-6);
    // The 1000 ms count from the moved clock. Deriving the time from the number of frames run
    // would lose the 500 ms jump.
    host->advance(1000);
    EXPECT_NEAR(host->loop().now(), afterJump + 1000, 1e-6);
}

TEST(HeadlessHostTest, AFrameRunsInputTimersPostedWorkFrameCallbacksThenThe3DLayer)
{
    auto host = makeHost(32, 48);
    ASSERT_TRUE(host);
    std::vector<std::string> log;
    auto layer = std::make_shared<RecordingLayer>(log, rt::RectI{0, 0, 32, 36});
    host->setLayer3D(layer);
    // The callbacks are registered in another order than the one expected below, so the log shows
    // the frame's order and not that of registration.
    rt::ScopedConnection down = host->stage().on("mouseDown", [&](rt::Event&) { log.push_back("input"); });
    rt::ScopedConnection frame = host->loop().onFrame([&] { log.push_back("frame"); });
    host->loop().setTimeout(0, [&] { log.push_back("timer"); });
    host->loop().post([&] { log.push_back("posted"); });

    // Pressing also runs the frame, so no advance() is needed.
    host->press(10, 10);

    EXPECT_EQ(log, (std::vector<std::string>{"input", "timer", "posted", "frame", "advance", "draw"}));
    EXPECT_DOUBLE_EQ(layer->lastNow, host->loop().now());
}

TEST(HeadlessHostTest, ScreenshotShowsThe3DLayerAtItsViewportOverTheStageColour)
{
    auto host = makeHost(72, 160);
    ASSERT_TRUE(host);
    std::vector<std::string> log;
    host->setLayer3D(std::make_shared<RecordingLayer>(log, rt::RectI{0, 0, 72, 120}));
    host->stage().setColor(0xFAD8E9);
    // The layer makes its texture on its first drawing, so frames must run before the screenshot
    // can show it.
    host->advance(100);

    const rt::Image shot = host->screenshot();
    ASSERT_EQ(shot.width, 72);
    ASSERT_EQ(shot.height, 160);
    EXPECT_EQ(pixel(shot, 36, 60), (std::array<int, 4>{0, 0, 255, 255}));
    // The viewport ends at row 120 of 160, so row 140 shows the stage colour.
    EXPECT_EQ(pixel(shot, 36, 140), (std::array<int, 4>{0xFA, 0xD8, 0xE9, 255}));
}

TEST(HeadlessHostTest, InjectedPointerInputReachesTheStageInDesignUnits)
{
    // 320 x 480 is half the design size: one pixel is two design units.
    auto host = makeHost(320, 480);
    ASSERT_TRUE(host);
    host->press(100, 50);
    EXPECT_TRUE(host->stage().pointerDown());
    EXPECT_DOUBLE_EQ(host->stage().mouseX(), 200);
    EXPECT_DOUBLE_EQ(host->stage().mouseY(), 100);
    // The release carries its own position, so the pointer moves to 220 as the button goes up.
    host->release(110, 60);
    EXPECT_FALSE(host->stage().pointerDown());
    EXPECT_DOUBLE_EQ(host->stage().mouseX(), 220);
}

TEST(HeadlessHostTest, RunUntilPumpsWorkerCompletionsAndGivesUpAfterItsRealTimeout)
{
    auto host = makeHost(32, 48);
    ASSERT_TRUE(host);
    bool answered = false;
    // The worker only posts. The flag is set when the loop runs the posted work on the test's
    // thread, so it needs no lock.
    std::thread worker([&loop = host->loop(), &answered] {
        std::this_thread::sleep_for(20ms);
        loop.post([&answered] { answered = true; });
    });
    // The limit is in real time because the worker sleeps in real time, which virtual frames do
    // not wait for.
    EXPECT_TRUE(host->runUntil([&] { return answered; }, 5000ms));
    worker.join();
    EXPECT_GT(host->frameCount(), 0u);

    EXPECT_FALSE(host->runUntil([] { return false; }, 30ms));
}

TEST(HeadlessHostTest, StopsAdvancingOnceTheApplicationAsksToExit)
{
    auto host = makeHost(32, 48);
    ASSERT_TRUE(host);
    host->loop().setTimeout(100, [&] { host->loop().requestExit(3); });
    host->advance(1000);
    EXPECT_TRUE(host->loop().exitRequested());
    EXPECT_EQ(host->loop().exitCode(), 3);
    // The timer is due after about 6 frames, while the full 1000 ms would take 60.
    EXPECT_LT(host->frameCount(), 10u);
}

TEST(HeadlessHostTest, TheBackKeyLeavesTheApplicationUnlessAListenerPreventsIt)
{
    auto host = makeHost(32, 48);
    ASSERT_TRUE(host);
    // The listener stops only the default action, which for the back key is to request exit.
    rt::ScopedConnection preventing = host->stage().on<rt::KeyboardEvent>(
        "keyDown", [](rt::KeyboardEvent& e) { e.preventDefault(); });
    host->key(rt::keys::Back);
    EXPECT_FALSE(host->loop().exitRequested());

    preventing.disconnect();
    // With the listener gone, another key still does not exit; only the back key does, with code
    // 0.
    host->key(rt::keys::Menu);
    EXPECT_FALSE(host->loop().exitRequested());
    host->key(rt::keys::Back);
    EXPECT_TRUE(host->loop().exitRequested());
    EXPECT_EQ(host->loop().exitCode(), 0);
}

TEST(HeadlessHostTest, WritesTheScreenshotAsPng)
{
    auto host = makeHost(16, 24);
    ASSERT_TRUE(host);
    host->stage().setColor(0x00FF00);
    const auto file = std::filesystem::temp_directory_path() / "tovira-headless-host-test.png";
    std::string error;
    // No frame is run by the test before this call.
    ASSERT_TRUE(host->writeScreenshot(file, &error)) << error;
    // A PNG signature alone is 8 bytes, so a larger file holds something after it.
    EXPECT_GT(std::filesystem::file_size(file), 8u);
    std::filesystem::remove(file);
}

}  // namespace
