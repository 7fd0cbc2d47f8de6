/*
 * Drives the application one virtual display frame at a time. The core is frame(): it waits for
 * asynchronous work as the mode asks, sets the clock, delivers the queued input and runs the rest
 * of the frame. Time passes by repeating it in advance() and runUntil(), and input reaches the
 * stage through inject(), which queues a function and runs a frame. The time line is startMs_ plus
 * the frame count, and it is shifted when the clock has been moved past it. Screenshots are
 * composed on request, outside that sequence.
 */
#include "runtime/host/HeadlessHost.h"

#include "runtime/core/Guarded.h"
#include "runtime/core/Log.h"
#include "runtime/display/KeyboardEvent.h"
#include "runtime/display/Stage.h"
#include "runtime/media/ImageCodec.h"

#include <cmath>
#include <fstream>
#include <thread>

namespace rt {

std::unique_ptr<HeadlessHost> HeadlessHost::create(int widthPx, int heightPx, std::string* error)
{
    if (widthPx <= 0 || heightPx <= 0) {
        if (error)
            *error = "HeadlessHost::create(): screen size " + std::to_string(widthPx) + "x" +
                     std::to_string(heightPx) + " is not positive";
        return nullptr;
    }
    auto gl = GlContext::createHeadless(error);
    if (!gl)
        return nullptr;
    return std::unique_ptr<HeadlessHost>(
        new HeadlessHost(std::make_unique<ManualClock>(), std::move(gl), widthPx, heightPx));
}

// The clock is handed to Host, and clock_ is a typed reference to it; the cast holds because the
// parameter is already a ManualClock. startMs_ reads through clock_, which must therefore stay
// declared before it.
HeadlessHost::HeadlessHost(std::unique_ptr<ManualClock> clock, std::unique_ptr<GlContext> gl, int widthPx,
                           int heightPx)
    : Host(std::move(clock), std::move(gl), CompositeTarget::Offscreen, widthPx, heightPx),
      clock_(static_cast<ManualClock&>(Host::clock())),
      startMs_(clock_.nowMs()),
      photos_(std::make_shared<ScriptedPhotoSources>(loop()))
{
}

void HeadlessHost::setIoWait(IoWait mode, std::chrono::milliseconds stallAfter)
{
    ioWait_ = mode;
    stallAfter_ = stallAfter;
    // Only Settle sets this bound on completions, so choosing another mode has to lift it.
    if (mode != IoWait::Settle)
        loop().setSettledBefore(std::nullopt);
}

void HeadlessHost::waitForIo()
{
    if (ioWait_ == IoWait::Free) {
        const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double, std::milli>(kFrameMs));
        const auto now = std::chrono::steady_clock::now();
        if (lastFreeFrame_ && now < *lastFreeFrame_ + interval)
            std::this_thread::sleep_until(*lastFreeFrame_ + interval);
        // The time is read again because the sleep may have overrun. If this frame starts 50 ms
        // after the last, the clock moves on by 50 - 16.67 = 33.33 ms here, and frame() adds the
        // remaining 16.67.
        const auto started = std::chrono::steady_clock::now();
        // A frame that ran long moves the clock on by the time it took, as the
        // loop's own clock would on a device.
        if (lastFreeFrame_ && started - *lastFreeFrame_ > 2 * interval)
            clock_.set(clock_.nowMs() + std::chrono::duration<double, std::milli>(started - *lastFreeFrame_).count() -
                       kFrameMs);
        lastFreeFrame_ = started;
        return;
    }
    // Forgetting the last paced frame keeps a later return to Free from counting the time spent in
    // another mode as one long frame.
    lastFreeFrame_.reset();
    if (ioWait_ != IoWait::Settle)
        return;
    // Each round takes a new snapshot of the work in flight and waits at most until the earliest
    // stall time in it. With a limit of 2000 ms and operations started at 0 and 500 ms, the wait
    // ends by 2000; the first is then given up and the second is waited for until 2500.
    for (;;) {
        std::uint64_t releases = 0;
        const std::vector<WorkInFlight> inFlight = loop().workInFlight(&releases);
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::chrono::steady_clock::time_point> nextStall;
        // The set is rebuilt from what is still in flight, so finished operations drop out of it.
        // Those that stay are neither logged again nor waited for, even if the limit is raised
        // later.
        std::set<std::uint64_t> stillStalled;
        for (const WorkInFlight& work : inFlight) {
            const auto stallAt = work.started + stallAfter_;
            if (stalled_.count(work.order) || now >= stallAt) {
                if (!stalled_.count(work.order))
                    Log::write("settle: " + work.what + " stalled after " + std::to_string(stallAfter_.count())
                               + " ms");
                stillStalled.insert(work.order);
                continue;
            }
            if (!nextStall || stallAt < *nextStall)
                nextStall = stallAt;
        }
        stalled_ = std::move(stillStalled);
        // No stall time means that nothing is in flight except operations already given up.
        if (!nextStall) {
            // What is issued from here on (in this frame) answers in a later frame.
            loop().setSettledBefore(loop().workIssued());
            return;
        }
        loop().waitForWorkReleased(releases, *nextStall);
    }
}

void HeadlessHost::frame()
{
    // This comes before the time is computed because Free mode may move the clock, and the
    // comparison below has to see that.
    waitForIo();
    ++frames_;
    // Computed from the frame count so that whole seconds land on whole milliseconds.
    double next = startMs_ + static_cast<double>(frames_) * 1000.0 / kFramesPerSecond;
    // Suppose the clock is set to 5000 before frame 10: the start becomes 5000 - 9 * 16.67 = 4850,
    // and the frame lands on 5016.67. A move that stays short of the next frame's time leaves the
    // schedule as it was.
    if (next <= clock_.nowMs()) {
        // The clock was moved on by hand: frames go on from there, one frame later.
        startMs_ = clock_.nowMs() - static_cast<double>(frames_ - 1) * 1000.0 / kFramesPerSecond;
        next = startMs_ + static_cast<double>(frames_) * 1000.0 / kFramesPerSecond;
    }
    clock_.set(next);
    std::deque<std::function<void(Stage&)>> input;
    // The queue is emptied before delivery, so a listener that injects more input does not alter
    // the deque being walked, and a frame run from inside it does not deliver the same input
    // twice.
    input.swap(input_);
    for (auto& deliver : input)
        runGuarded("frame: an input listener", [&] { deliver(stage()); });
    runFrameAfterInput(false);
}

void HeadlessHost::advance(double ms)
{
    // Part of a frame counts as a whole one: 20 ms is 1.2 frames and runs 2.
    if (ms <= 0)
        return;
    // A hair of tolerance so that 1000 ms is 60 frames, not 61.
    const auto count = static_cast<std::uint64_t>(std::ceil(ms / kFrameMs - 1e-9));
    for (std::uint64_t i = 0; i < count && !loop().exitRequested(); ++i)
        frame();
}

bool HeadlessHost::runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + realTimeout;
    // The condition is tested ahead of the deadline, so one that already holds succeeds even with
    // a timeout of zero, and one met by the last frame still counts.
    while (!done()) {
        if (loop().exitRequested() || std::chrono::steady_clock::now() >= deadline)
            return false;
        // Workers run in real time: give them a moment each frame, so that virtual
        // time does not race far ahead of an answer that is on its way.
        if (!loop().hasPosted())
            loop().waitForPosted(std::chrono::milliseconds(2));
        frame();
    }
    return true;
}

void HeadlessHost::inject(std::function<void(Stage&)> input)
{
    input_.push_back(std::move(input));
    frame();
}

void HeadlessHost::press(double px, double py)
{
    inject([=](Stage& s) { s.handlePointerDown(px, py); });
}

void HeadlessHost::move(double px, double py)
{
    inject([=](Stage& s) { s.handlePointerMove(px, py); });
}

void HeadlessHost::release(double px, double py)
{
    inject([=](Stage& s) { s.handlePointerUp(px, py); });
}

void HeadlessHost::tap(double px, double py)
{
    press(px, py);
    release(px, py);
}

void HeadlessHost::pinch(double scale, double px, double py)
{
    inject([=](Stage& s) { s.handleGestureZoom(scale, scale, px, py); });
}

void HeadlessHost::rotate(double degrees, double px, double py)
{
    inject([=](Stage& s) { s.handleGestureRotate(degrees, px, py); });
}

void HeadlessHost::key(int keyCode)
{
    inject([=, this](Stage& s) {
        // As on a device, the back key leaves the application unless a listener prevents it.
        if (s.handleKeyDown(keyCode) && keyCode == keys::Back)
            loop().requestExit(0);
        // The key-up is delivered even when the key-down has just requested an exit.
        s.handleKeyUp(keyCode);
    });
}

void HeadlessHost::type(std::string_view utf8)
{
    // The function keeps its own copy of the text, so the queued input does not depend on the
    // caller's buffer.
    inject([text = std::string(utf8)](Stage& s) { s.handleTextInput(text); });
}

void HeadlessHost::activate()
{
    inject([](Stage& s) { s.handleActivate(); });
}

void HeadlessHost::deactivate()
{
    inject([](Stage& s) { s.handleDeactivate(); });
}

Image HeadlessHost::screenshot()
{
    // Composing first puts changes made since the last frame into the picture.
    composeNow();
    return compositor().readBack();
}

bool HeadlessHost::writeScreenshot(const std::filesystem::path& file, std::string* error)
{
    const Image image = screenshot();
    std::string why;
    const auto png = encodePng(image, &why);
    if (!png) {
        if (error)
            *error = "HeadlessHost::writeScreenshot(): " + why;
        return false;
    }
    std::error_code ec;
    // An error here is not reported by itself: if the directory is missing, the stream cannot open
    // and the check after close() fails. A bare file name has no parent and skips this.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Closing flushes the last buffered bytes, so testing the stream afterwards also catches a
    // write that fails only then, such as on a full disk.
    out.close();
    if (!out) {
        if (error)
            *error = "HeadlessHost::writeScreenshot(): cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace rt
