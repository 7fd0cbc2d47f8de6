/*
 * Checks the log's sink when it logs itself, replaces itself, or is replaced while another thread
 * is inside it. Writes that could deadlock on one thread go through endsInTime. A LogCapture lies
 * beneath the sink under test and shows which lines reach the previous one.
 */
#include "runtime/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs `work` on its own thread and reports whether it ended within a deadline;
// a deadlocked thread is left behind so the failure is reported, not hung on.
bool endsInTime(std::function<void()> work)
{
    // Shared with the thread, which may outlive this call when the deadline passes.
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    std::thread([done, work = std::move(work)] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(20s) == std::future_status::ready;
}

TEST(LogTest, ASinkThatLogsDoesNotDeadlockAndItsOwnLineDoesNotLoopBack)
{
    rt::LogCapture outer;
    auto calls = std::make_shared<int>(0);
    rt::Log::Sink previous = rt::Log::setSink([calls](std::string_view line) {
        ++*calls;
        // A line written inside the sink is not handed back to it, so the counter stays at 1.
        rt::Log::write("nested: " + std::string(line));
    });
    ASSERT_TRUE(endsInTime([] { rt::Log::write("first"); }));
    EXPECT_EQ(*calls, 1);
    rt::Log::setSink(std::move(previous));
    rt::Log::write("after");
    EXPECT_TRUE(outer.contains("after"));
    EXPECT_FALSE(outer.contains("nested"));
}

TEST(LogTest, ASinkMayReplaceItselfWhileItRuns)
{
    rt::LogCapture outer;
    // Filled after the lambda is built, so the lambda holds the pointer and finds the previous
    // sink there when it runs.
    auto back = std::make_shared<rt::Log::Sink>();
    *back = rt::Log::setSink([back](std::string_view) { rt::Log::setSink(std::move(*back)); });
    ASSERT_TRUE(endsInTime([] { rt::Log::write("swap"); }));
    rt::Log::write("to outer");
    EXPECT_TRUE(outer.contains("to outer"));
    EXPECT_FALSE(outer.contains("swap"));
}

TEST(LogTest, ReplacingASinkWaitsForAWriterStillInsideIt)
{
    rt::LogCapture outer;
    std::promise<void> entered;
    std::promise<void> release;
    auto left = std::make_shared<std::atomic<bool>>(false);
    auto releaseFuture = release.get_future().share();
    rt::Log::Sink previous = rt::Log::setSink([&entered, releaseFuture, left](std::string_view) {
        entered.set_value();
        releaseFuture.wait();
        *left = true;
    });
    std::thread writer([] { rt::Log::write("slow"); });
    // Makes sure the writer is inside the old sink before the replacement starts.
    entered.get_future().wait();
    auto replaced = std::async(std::launch::async, [&] { return rt::Log::setSink(std::move(previous)); });
    release.set_value();
    replaced.get();
    EXPECT_TRUE(*left);  // the old sink had returned before setSink did
    writer.join();
}

}  // namespace
