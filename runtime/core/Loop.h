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
#include <string>
#include <vector>

namespace rt {

namespace detail {
struct TimerState;
struct WorkBook;
}  // namespace detail

// One asynchronous operation in flight, as counted by Loop::beginWork: held
// from the moment the operation starts until its completion has been posted
// (or it was abandoned). Releasing is idempotent and safe from any thread, also
// after the loop is gone; destroying the token releases it. Movable only.
class WorkToken {
public:
    WorkToken() = default;
    WorkToken(WorkToken&& other) noexcept;
    WorkToken& operator=(WorkToken&& other) noexcept;
    WorkToken(const WorkToken&) = delete;
    WorkToken& operator=(const WorkToken&) = delete;
    ~WorkToken();

    void release() const;
    // Issue order: later operations have larger numbers; 0 for an empty token.
    std::uint64_t order() const { return order_; }

private:
    friend class Loop;
    WorkToken(std::shared_ptr<detail::WorkBook> book, std::uint64_t order)
        : book_(std::move(book)), order_(order)
    {
    }

    std::shared_ptr<detail::WorkBook> book_;
    std::uint64_t order_ = 0;
};

// An operation in flight as the loop sees it.
struct WorkInFlight {
    std::uint64_t order = 0;
    std::string what;  // e.g. "GET http://host/x"
    std::chrono::steady_clock::time_point started;
};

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
    // The same, for the completion (or progress) of the operation that holds
    // `token`; posting does not release the token, so post before releasing.
    void post(std::function<void()> work, const WorkToken& token);

    // Counts an asynchronous operation as in flight until the token is released.
    WorkToken beginWork(std::string what);
    // The operations in flight now, oldest first, and in `releases` how many
    // tokens were released so far. Any thread.
    std::vector<WorkInFlight> workInFlight(std::uint64_t* releases = nullptr) const;
    // Blocks until more than `releases` tokens were released or `until` passes;
    // false on the time-out. Any thread.
    bool waitForWorkReleased(std::uint64_t releases, std::chrono::steady_clock::time_point until) const;
    // The order the next operation will get.
    std::uint64_t workIssued() const;
    // Settled completions. With a cutoff set, each runPosted() runs its batch
    // in the issue order of the operations the completions belong to (work
    // posted without a token counts as issued when it was posted) and leaves
    // the completions of operations issued from `cutoff` on for a later run, so
    // an answer never lands in the frame of its own request. Unset: the order
    // of arrival.
    void setSettledBefore(std::optional<std::uint64_t> cutoff) { settledBefore_ = cutoff; }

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

    struct Posted {
        std::uint64_t order;
        bool completion;  // posted with a token
        std::function<void()> work;
    };
    void enqueue(std::uint64_t order, bool completion, std::function<void()> work);

    mutable std::mutex postedMutex_;
    std::condition_variable postedCv_;
    std::deque<Posted> posted_;
    std::shared_ptr<detail::WorkBook> work_;
    std::optional<std::uint64_t> settledBefore_;

    bool exitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace rt
