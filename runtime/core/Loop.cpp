#include "runtime/core/Loop.h"

#include "runtime/core/Guarded.h"

#include <algorithm>

namespace rt {

namespace detail {
struct TimerState {
    double due = 0;
    std::uint64_t seq = 0;
    bool pending = true;
    std::function<void()> callback;
};
}  // namespace detail

void TimerHandle::cancel()
{
    if (auto state = state_.lock()) {
        state->pending = false;
        state->callback = nullptr;
    }
}

bool TimerHandle::pending() const
{
    auto state = state_.lock();
    return state && state->pending;
}

// std heap functions keep the greatest element on top: "greater" means later.
bool Loop::TimerOrder::operator()(const std::shared_ptr<detail::TimerState>& a,
                                  const std::shared_ptr<detail::TimerState>& b) const
{
    if (a->due != b->due)
        return a->due > b->due;
    return a->seq > b->seq;
}

Loop::Loop(Clock& clock) : clock_(clock) {}

Loop::~Loop()
{
    for (auto& t : timers_)
        t->pending = false;
}

TimerHandle Loop::setTimeout(double ms, std::function<void()> callback)
{
    auto state = std::make_shared<detail::TimerState>();
    state->due = now() + std::max(0.0, ms);
    state->seq = nextTimerSeq_++;
    state->callback = std::move(callback);
    timers_.push_back(state);
    std::push_heap(timers_.begin(), timers_.end(), TimerOrder{});
    return TimerHandle(state);
}

void Loop::post(std::function<void()> work)
{
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(work));
    }
    postedCv_.notify_one();
}

Connection Loop::onFrame(std::function<void()> callback)
{
    return frame_.connect([callback = std::move(callback)] { runGuarded("loop: a frame callback", callback); });
}

void Loop::runDueTimers()
{
    const double t = now();
    const std::uint64_t createdBefore = nextTimerSeq_;
    // Timers created while this runs wait for the next run, even when already due.
    std::vector<std::shared_ptr<detail::TimerState>> deferred;
    while (!timers_.empty()) {
        std::pop_heap(timers_.begin(), timers_.end(), TimerOrder{});
        auto timer = timers_.back();
        if (timer->due > t) {
            std::push_heap(timers_.begin(), timers_.end(), TimerOrder{});
            break;
        }
        timers_.pop_back();
        if (timer->seq >= createdBefore) {
            deferred.push_back(std::move(timer));
            continue;
        }
        if (!timer->pending)
            continue;
        timer->pending = false;
        auto callback = std::move(timer->callback);
        if (callback)
            runGuarded("loop: a timer", callback);
    }
    for (auto& timer : deferred) {
        timers_.push_back(std::move(timer));
        std::push_heap(timers_.begin(), timers_.end(), TimerOrder{});
    }
}

std::size_t Loop::runPosted()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(postedMutex_);
        batch.swap(posted_);
    }
    for (auto& work : batch)
        runGuarded("loop: a posted job", work);
    return batch.size();
}

void Loop::runFrameCallbacks() { frame_.emit(); }

void Loop::runOnce()
{
    runDueTimers();
    runPosted();
    runFrameCallbacks();
}

bool Loop::waitForPosted(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(postedMutex_);
    return postedCv_.wait_for(lock, timeout, [this] { return !posted_.empty(); });
}

bool Loop::hasPosted() const
{
    std::lock_guard lock(postedMutex_);
    return !posted_.empty();
}

std::optional<double> Loop::nextTimerDue() const
{
    // Cancelled timers stay in the heap until they fall due; skip them here.
    std::optional<double> best;
    for (const auto& t : timers_)
        if (t->pending && (!best || t->due < *best))
            best = t->due;
    return best;
}

void Loop::requestExit(int code)
{
    exitRequested_ = true;
    exitCode_ = code;
}

}  // namespace rt
