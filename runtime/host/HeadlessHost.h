#pragma once

#include "runtime/device/ScriptedPhotoSources.h"
#include "runtime/host/Host.h"
#include "runtime/media/Image.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace rt {

// The host of tests and scripted runs: an offscreen screen of any size, a
// ManualClock that moves one display frame (1000/60 ms) at a time, input
// injected in screen pixels (top-left origin), screenshots of the composed
// screen.
//
// Every injection queues its input and runs one display frame, which dispatches
// it first; so `tap()` is two frames (press, then release).
class HeadlessHost final : public Host {
public:
    // Null, with the reason, when no GL context can be made.
    static std::unique_ptr<HeadlessHost> create(int widthPx, int heightPx, std::string* error = nullptr);

    // How each frame waits, in real time, for asynchronous work (HTTP, files,
    // SQL) before it starts:
    // - None (the default): not at all;
    // - Settle: until every operation issued so far has posted its completion,
    //   and those completions run in the order their operations were issued;
    //   an operation older than `stallAfter` is logged once ("settle: GET ...
    //   stalled after 2000 ms") and no longer waited for;
    // - Free: frames are paced by the real clock, as a device's display paces
    //   them: a frame starts one frame interval of real time after the one
    //   before, and the clock jumps on when a frame took longer; answers run
    //   in the order they arrive.
    enum class IoWait { None, Settle, Free };
    void setIoWait(IoWait mode, std::chrono::milliseconds stallAfter = std::chrono::milliseconds(2000));
    IoWait ioWait() const { return ioWait_; }

    // Moving it on by hand is allowed: the next frame comes one frame after it.
    ManualClock& manualClock() { return clock_; }
    std::uint64_t frameCount() const { return frames_; }

    // One display frame.
    void frame();
    // Whole display frames covering `ms` of virtual time (at least one for ms > 0);
    // stops early when the application asked to exit.
    void advance(double ms);
    // Runs frames until `done()` holds, waiting up to 2 ms of real time per frame
    // for worker completions, so that virtual time moves on while workers answer.
    // False when `realTimeout` of real time passed first (or the application
    // asked to exit).
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds realTimeout);

    void press(double px, double py);
    void move(double px, double py);
    void release(double px, double py);
    void tap(double px, double py);
    // Incremental zoom (scale factor per event) and rotation (degrees) about a point.
    void pinch(double scale, double px, double py);
    void rotate(double degrees, double px, double py);
    // Key down, then key up, in one frame. An unprevented back key asks the
    // application to exit with code 0, as a device does.
    void key(int keyCode);
    void type(std::string_view utf8);
    void activate();
    void deactivate();

    // The camera and the camera roll of this host: answered by the script or
    // the test, never by a device or a dialog.
    ScriptedPhotoSources& photos() { return *photos_; }
    const std::shared_ptr<ScriptedPhotoSources>& photoSources() const { return photos_; }

    // The composed screen now: straight RGBA, top row first.
    Image screenshot();
    bool writeScreenshot(const std::filesystem::path& file, std::string* error = nullptr);

private:
    HeadlessHost(std::unique_ptr<ManualClock> clock, std::unique_ptr<GlContext> gl, int widthPx, int heightPx);

    void inject(std::function<void(Stage&)> input);
    void waitForIo();

    IoWait ioWait_ = IoWait::None;
    std::chrono::milliseconds stallAfter_{2000};
    std::set<std::uint64_t> stalled_;  // operations no longer waited for, by issue order

    ManualClock& clock_;
    std::uint64_t frames_ = 0;
    double startMs_ = 0;
    std::optional<std::chrono::steady_clock::time_point> lastFreeFrame_;  // real time of the last paced frame
    std::deque<std::function<void(Stage&)>> input_;
    std::shared_ptr<ScriptedPhotoSources> photos_;
};

}  // namespace rt
