/*
 * Drives the loop by hand over a manual clock and checks which work runs in a frame and in what
 * order. The clock stands still until a test moves it, and callbacks append names to a list that
 * is compared afterwards. Timers, posted jobs and frame callbacks run through their own calls or
 * together through runOnce. Work tokens add a record of operations in flight and, once a settled
 * limit is set, decide the order of their completions.
 */
#include "runtime/core/Log.h"
#include "runtime/core/Loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct LoopFixture : ::testing::Test {
    // Must come before loop, which is constructed from it; members are initialized in declaration
    // order.
    rt::ManualClock clock;
    rt::Loop loop{clock};
    std::vector<std::string> fired;

    auto record(std::string name)
    {
        // The name is copied but the fixture is held by pointer, so the callback must run while
        // the fixture lives.
        return [this, name] { fired.push_back(name); };
    }
};

TEST_F(LoopFixture, TimersDueTogetherFireByDueTimeThenCreationOrder)
{
    loop.setTimeout(100, record("b-100"));
    loop.setTimeout(50, record("a-50"));
    loop.setTimeout(100, record("c-100"));
    loop.setTimeout(0, record("first-0"));
    // At 100 all four are due: 0 and 50 come first by time, then the two at 100 in the order they
    // were set.
    clock.advance(100);
    loop.runDueTimers();
    EXPECT_EQ(fired, (std::vector<std::string>{"first-0", "a-50", "b-100", "c-100"}));
}

TEST_F(LoopFixture, ATimerDoesNotFireBeforeItsTime)
{
    loop.setTimeout(400, record("late"));
    clock.advance(399);
    loop.runDueTimers();
    EXPECT_TRUE(fired.empty());
    // Now 400, exactly the due time: a timer fires when the clock equals it, not only once it is
    // past.
    clock.advance(1);
    loop.runDueTimers();
    EXPECT_EQ(fired, std::vector<std::string>{"late"});
    loop.runDueTimers();
    EXPECT_EQ(fired.size(), 1u) << "a one-shot timer fires once";
}

TEST_F(LoopFixture, ACancelledTimerNeverFires)
{
    auto handle = loop.setTimeout(10, record("cancelled"));
    loop.setTimeout(10, record("kept"));
    EXPECT_TRUE(handle.pending());
    handle.cancel();
    EXPECT_FALSE(handle.pending());
    clock.advance(10);
    loop.runDueTimers();
    EXPECT_EQ(fired, std::vector<std::string>{"kept"});
    // One timer was cancelled and the other has fired, so nothing is left to wait for.
    EXPECT_FALSE(loop.nextTimerDue().has_value());
}

TEST_F(LoopFixture, ATimerCanCancelAnotherDueInTheSameRun)
{
    // Declared first because the callback below captures it by reference; the handle is assigned
    // once the second timer exists.
    rt::TimerHandle second;
    loop.setTimeout(5, [&] {
        fired.push_back("first");
        // Both timers are already due in this run, so the cancellation must be honoured between
        // callbacks, not only when the run begins.
        second.cancel();
    });
    second = loop.setTimeout(5, record("second"));
    clock.advance(5);
    loop.runDueTimers();
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
}

TEST_F(LoopFixture, ATimerSetByATimerWaitsForTheNextRunEvenWhenDue)
{
    loop.setTimeout(0, [&] {
        fired.push_back("outer");
        // Due at once, since the clock has not moved, yet left for the next run. Otherwise a timer
        // that keeps setting itself with 0 would never let a run end.
        loop.setTimeout(0, record("inner"));
    });
    loop.runDueTimers();
    EXPECT_EQ(fired, std::vector<std::string>{"outer"});
    loop.runDueTimers();
    EXPECT_EQ(fired, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(LoopFixture, PostedWorkFromOtherThreadsRunsOnTheLoopInOrder)
{
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            loop.post(record("w" + std::to_string(i)));
    });
    // After the join all three jobs are queued, which makes the count of 3 certain.
    worker.join();
    EXPECT_TRUE(loop.waitForPosted(std::chrono::milliseconds(0)));
    EXPECT_EQ(loop.runPosted(), 3u);
    EXPECT_EQ(fired, (std::vector<std::string>{"w0", "w1", "w2"}));
    // The queue is empty again, so the wait runs out and reports false.
    EXPECT_FALSE(loop.waitForPosted(std::chrono::milliseconds(1)));
}

TEST_F(LoopFixture, WorkPostedByPostedWorkRunsInTheNextFrame)
{
    loop.post([&] {
        fired.push_back("a");
        loop.post(record("b"));
    });
    loop.runPosted();
    EXPECT_EQ(fired, std::vector<std::string>{"a"});
    loop.runPosted();
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LoopFixture, OneFrameRunsTimersThenPostedWorkThenFrameCallbacks)
{
    // Registered in the reverse of the running order, so the result can only come from the order
    // of the loop's phases.
    auto frame = loop.onFrame(record("frame"));
    loop.post(record("posted"));
    loop.setTimeout(0, record("timer"));
    loop.runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"timer", "posted", "frame"}));
    frame.disconnect();
    loop.runOnce();
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(LoopFixture, WorkThatThrowsIsLoggedAndTheRestOfTheFrameStillRuns)
{
    rt::LogCapture log;
    auto frameThrows = loop.onFrame([] { throw std::runtime_error("frame broke"); });
    auto frame = loop.onFrame(record("frame"));
    loop.setTimeout(0, [] { throw std::runtime_error("timer broke"); });
    loop.setTimeout(0, record("timer"));
    // An int is not a std::exception and has no message, so the log is searched for a general text
    // instead.
    loop.post([] { throw 42; });
    loop.post(record("posted"));
    loop.runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"timer", "posted", "frame"}));
    for (const char* text : {"timer broke", "frame broke", "a posted job threw"})
        EXPECT_TRUE(log.contains(text)) << text;
    // The throwing frame callback is still connected and throws again, yet this frame too runs the
    // new job and then the recording callback.
    loop.post(record("next"));
    loop.runOnce();
    EXPECT_EQ(fired.back(), "frame");
    EXPECT_EQ(fired[fired.size() - 2], "next");
}

TEST_F(LoopFixture, ExitRequestKeepsItsCode)
{
    EXPECT_FALSE(loop.exitRequested());
    loop.requestExit(3);
    EXPECT_TRUE(loop.exitRequested());
    EXPECT_EQ(loop.exitCode(), 3);
}

TEST_F(LoopFixture, WorkInFlightCountsFromBeginUntilReleaseFromAnyThread)
{
    rt::WorkToken a = loop.beginWork("GET http://a/x");
    rt::WorkToken b = loop.beginWork("read f");
    EXPECT_LT(a.order(), b.order());
    std::uint64_t releases = 0;
    // The release count is read before the worker starts, so a release that happens before the
    // wait begins is still noticed.
    auto inFlight = loop.workInFlight(&releases);
    ASSERT_EQ(inFlight.size(), 2u);
    EXPECT_EQ(inFlight[0].what, "GET http://a/x");

    std::thread worker([&] {
        loop.post([] {}, a);
        a.release();
        a.release();  // idempotent
    });
    EXPECT_TRUE(loop.waitForWorkReleased(releases, std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    worker.join();
    EXPECT_EQ(loop.workInFlight().size(), 1u);
    {
        // Moving hands over the operation and leaves b with order 0; the new owner releases it at
        // the end of the block.
        rt::WorkToken moved = std::move(b);
        EXPECT_EQ(b.order(), 0u);
    }
    EXPECT_TRUE(loop.workInFlight().empty()) << "a destroyed token is released";
    // The argument comes to 0 + 2, matching the two releases so far. The deadline has already
    // passed, so with no newer release the answer is false.
    EXPECT_FALSE(loop.waitForWorkReleased(loop.workInFlight().size() + 2, std::chrono::steady_clock::now()));
}

TEST_F(LoopFixture, SettledCompletionsRunByTheirOperationsOrder)
{
    for (const bool inIssueOrder : {false, true}) {
        std::vector<std::string> ran;
        rt::WorkToken first = loop.beginWork("first");
        rt::WorkToken second = loop.beginWork("second");
        // Both tokens were issued before this call, so the limit covers both. Without a limit,
        // jobs run in order of arrival.
        loop.setSettledBefore(inIssueOrder ? std::optional(loop.workIssued()) : std::nullopt);
        // The second answer arrives first, with a progress report of the first before it.
        loop.post([&] { ran.push_back("second done"); }, second);
        loop.post([&] { ran.push_back("first progress"); }, first);
        loop.post([&] { ran.push_back("plain"); });
        loop.post([&] { ran.push_back("first done"); }, first);
        loop.runPosted();
        // With the limit, the two jobs of first keep their own order and go ahead of second,
        // although second was posted earlier. The job without a token goes last.
        const std::vector<std::string> expected =
            inIssueOrder ? std::vector<std::string>{"first progress", "first done", "second done", "plain"}
                         : std::vector<std::string>{"second done", "first progress", "plain", "first done"};
        EXPECT_EQ(ran, expected) << inIssueOrder;
    }
}

TEST_F(LoopFixture, SettledCompletionsOfLaterOperationsWaitForALaterRun)
{
    std::vector<std::string> ran;
    rt::WorkToken early = loop.beginWork("early");
    // Set between the two tokens, so the limit covers early but not late.
    loop.setSettledBefore(loop.workIssued());
    rt::WorkToken late = loop.beginWork("late");
    loop.post([&] { ran.push_back("late done"); }, late);
    loop.post([&] { ran.push_back("plain"); });
    loop.post([&] { ran.push_back("early done"); }, early);
    // The job of late was posted first but is held back, which leaves two to run.
    EXPECT_EQ(loop.runPosted(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"early done", "plain"}));
    // The limit now takes in late as well, so its held job can run.
    loop.setSettledBefore(loop.workIssued());
    loop.runPosted();
    EXPECT_EQ(ran.back(), "late done");
}

TEST(ManualClockTest, RefusesToGoBack)
{
    rt::ManualClock clock(10);
    // From 10, both advance(-1) and set(5) would turn time back. Both throw, and the clock still
    // accepts a later time.
    EXPECT_THROW(clock.advance(-1), std::invalid_argument);
    EXPECT_THROW(clock.set(5), std::invalid_argument);
    clock.set(20);
    EXPECT_EQ(clock.nowMs(), 20);
}

}  // namespace
