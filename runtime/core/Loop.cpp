/*
 * Runs timers, posted work and frame callbacks on one thread, each callback through runGuarded().
 * Timers sit in a heap ordered by due time, while post() fills a queue under its own mutex that
 * runPosted() empties in batches. Asynchronous operations are numbered in a WorkBook shared with
 * their tokens, so a token can still be released after the loop is gone. Those numbers also order
 * and hold back completions when a cutoff is set.
 */
#include "runtime/core/Loop.h"

#include "runtime/core/Guarded.h"

#include <algorithm>
#include <utility>

namespace rt {

namespace detail {
struct TimerState {
    double due = 0;
    std::uint64_t seq = 0;
    bool pending = true;
    std::function<void()> callback;
};
// The mutex guards every other member here; order numbers start at 1 because 0 marks an empty
// token.
struct WorkBook {
    mutable std::mutex mutex;
    mutable std::condition_variable released;
    std::uint64_t nextOrder = 1;
    std::uint64_t releases = 0;
    std::vector<WorkInFlight> inFlight;  // by order

    std::uint64_t issued() const
    {
        std::lock_guard lock(mutex);
        return nextOrder;
    }

    void release(std::uint64_t order)
    {
        {
            std::lock_guard lock(mutex);
            const auto it = std::find_if(inFlight.begin(), inFlight.end(),
                                         [order](const WorkInFlight& w) { return w.order == order; });
            // A second release of the same order finds no entry and leaves the counter alone,
            // which is what makes releasing idempotent.
            if (it == inFlight.end())
                return;
            inFlight.erase(it);
            ++releases;
        }
        released.notify_all();
    }
};

}  // namespace detail

WorkToken::WorkToken(WorkToken&& other) noexcept
    : book_(std::move(other.book_)), order_(std::exchange(other.order_, 0))
{
}

WorkToken& WorkToken::operator=(WorkToken&& other) noexcept
{
    if (this != &other) {
        // The operation held so far is released before the new one is taken over, otherwise it
        // would stay in flight forever.
        release();
        book_ = std::move(other.book_);
        order_ = std::exchange(other.order_, 0);
    }
    return *this;
}

WorkToken::~WorkToken() { release(); }

void WorkToken::release() const
{
    if (book_)
        book_->release(order_);
}

void TimerHandle::cancel()
{
    if (auto state = state_.lock()) {
        state->pending = false;
        // Frees whatever the callback captured now, although the state itself stays in the heap
        // until it falls due.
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
    // Equal due times fall back to creation order: of seq 3 and seq 4, 3 fires first.
    return a->seq > b->seq;
}

Loop::Loop(Clock& clock) : clock_(clock), work_(std::make_shared<detail::WorkBook>()) {}

Loop::~Loop()
{
    for (auto& t : timers_)
        t->pending = false;
}

TimerHandle Loop::setTimeout(double ms, std::function<void()> callback)
{
    auto state = std::make_shared<detail::TimerState>();
    // A negative delay counts as zero.
    state->due = now() + std::max(0.0, ms);
    state->seq = nextTimerSeq_++;
    state->callback = std::move(callback);
    timers_.push_back(state);
    std::push_heap(timers_.begin(), timers_.end(), TimerOrder{});
    return TimerHandle(state);
}

// Plain work takes the number the next operation will get: after operations 1 and 2 it gets 3, so
// it sorts behind both of their completions.
void Loop::post(std::function<void()> work) { enqueue(work_->issued(), false, std::move(work)); }

void Loop::post(std::function<void()> work, const WorkToken& token)
{
    if (token.order())
        enqueue(token.order(), true, std::move(work));
    else
        enqueue(work_->issued(), false, std::move(work));
}

std::uint64_t Loop::workIssued() const { return work_->issued(); }

void Loop::enqueue(std::uint64_t order, bool completion, std::function<void()> work)
{
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back({order, completion, std::move(work)});
    }
    postedCv_.notify_one();
}

WorkToken Loop::beginWork(std::string what)
{
    std::lock_guard lock(work_->mutex);
    const std::uint64_t order = work_->nextOrder++;
    work_->inFlight.push_back({order, std::move(what), std::chrono::steady_clock::now()});
    return WorkToken(work_, order);
}

std::vector<WorkInFlight> Loop::workInFlight(std::uint64_t* releases) const
{
    std::lock_guard lock(work_->mutex);
    if (releases)
        *releases = work_->releases;
    return work_->inFlight;
}

bool Loop::waitForWorkReleased(std::uint64_t releases, std::chrono::steady_clock::time_point until) const
{
    std::unique_lock lock(work_->mutex);
    // Comparing counters catches a release that came before the wait: if the caller read 4 and the
    // count is already 5, this returns true at once.
    return work_->released.wait_until(lock, until, [&] { return work_->releases > releases; });
}

Connection Loop::onFrame(std::function<void()> callback)
{
    return frame_.connect([callback = std::move(callback)] { runGuarded("loop: a frame callback", callback); });
}

void Loop::runDueTimers()
{
    const double t = now();
    // Marks where new timers begin: if this is 5, a zero-delay timer set by a callback gets seq 5
    // or more and is deferred, so a timer that keeps setting itself again cannot trap the loop.
    const std::uint64_t createdBefore = nextTimerSeq_;
    // Timers created while this runs wait for the next run, even when already due.
    std::vector<std::shared_ptr<detail::TimerState>> deferred;
    while (!timers_.empty()) {
        std::pop_heap(timers_.begin(), timers_.end(), TimerOrder{});
        auto timer = timers_.back();
        if (timer->due > t) {
            // pop_heap moved the earliest timer to the back; since it is not due, none is, and it
            // goes back into the heap.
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
        // The callback is moved out first, so calling cancel() from inside it does not destroy the
        // function that is running.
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
    std::deque<Posted> batch;
    {
        std::lock_guard lock(postedMutex_);
        // Taking the whole queue under the lock lets jobs run without it, so they can post()
        // themselves; what they post waits for the next run.
        batch.swap(posted_);
    }
    if (settledBefore_) {
        std::deque<Posted> later;
        std::deque<Posted> now;
        // With a cutoff of 5, completions 6 and 3 and a plain job numbered 5 split so that 6 is
        // held back, then 3 and 5 run in that order. Plain jobs are never held back.
        for (auto& posted : batch)
            (posted.completion && posted.order >= *settledBefore_ ? later : now).push_back(std::move(posted));
        if (!later.empty()) {
            std::lock_guard lock(postedMutex_);
            // Held completions go in front of anything posted since the swap, keeping arrival
            // order.
            posted_.insert(posted_.begin(), std::make_move_iterator(later.begin()),
                           std::make_move_iterator(later.end()));
        }
        batch.swap(now);
        // The sort must be stable: several progress posts of one operation share a number and have
        // to stay in sequence.
        std::stable_sort(batch.begin(), batch.end(),
                         [](const Posted& a, const Posted& b) { return a.order < b.order; });
    }
    for (auto& posted : batch)
        runGuarded("loop: a posted job", posted.work);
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
    // Completions held back by the cutoff count as posted, so this returns at once while one is
    // queued.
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
