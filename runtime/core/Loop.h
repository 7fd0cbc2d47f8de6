#pragma once

#include "runtime/core/Clock.h"
#include "runtime/core/Signal.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rt {

namespace detail {
struct TimerState;
}

// A one-shot timer as returned by Loop::setTimeout. Copyable; cancel() is safe
// at any time, also after the timer fired or the loop is gone.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::weak_ptr<detail::TimerState> state) : state_(std::move(state)) {}

    void cancel();
    bool pending() const;

private:
    std::weak_ptr<detail::TimerState> state_;
};

// The single thread that runs everything. The host drives it once per display
// frame, stage by stage (input, timers, posted work, frame callbacks, 3D,
// render). Work that becomes ready while a stage runs (a timer set by a timer,
// a closure posted by a posted closure) waits for that stage's next run, so
// every stage ends.
//
// A timer, posted job or frame callback that throws is logged and the frame
// goes on: one faulty callback does not end the process.
//
// Threads: post() may be called from any thread; everything else only from the
// loop thread.
class Loop {
public:
    explicit Loop(Clock& clock);
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;
    ~Loop();

    Clock& clock() const { return clock_; }
    double now() const { return clock_.nowMs(); }

    // Fires once, no earlier than `ms` from now. Timers due together fire by due
    // time, then in the order they were created.
    TimerHandle setTimeout(double ms, std::function<void()> callback);

    // Queues work for the loop thread; FIFO.
    void post(std::function<void()> work);

    // Called once per display frame, in the order connected.
    Connection onFrame(std::function<void()> callback);

    void runDueTimers();
    std::size_t runPosted();
    void runFrameCallbacks();
    // Timers, posted work, frame callbacks: one frame without input or drawing.
    void runOnce();

    // Blocks until something is posted (true) or the timeout passes (false).
    bool waitForPosted(std::chrono::milliseconds timeout);
    bool hasPosted() const;

    // When the earliest pending timer falls due, if any.
    std::optional<double> nextTimerDue() const;

    void requestExit(int code);
    bool exitRequested() const { return exitRequested_; }
    int exitCode() const { return exitCode_; }

private:
    struct TimerOrder {
        bool operator()(const std::shared_ptr<detail::TimerState>& a,
                        const std::shared_ptr<detail::TimerState>& b) const;
    };

    Clock& clock_;
    std::vector<std::shared_ptr<detail::TimerState>> timers_;  // a heap ordered by TimerOrder
    std::uint64_t nextTimerSeq_ = 0;
    Signal<> frame_;

    mutable std::mutex postedMutex_;
    std::condition_variable postedCv_;
    std::deque<std::function<void()>> posted_;

    bool exitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace rt
