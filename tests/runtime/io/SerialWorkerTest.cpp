/*
 * Queues a throwing job and then a good one on the same worker, and reads both results through
 * completions run by the loop on the test's thread.
 */
#include "runtime/io/SerialWorker.h"

#include "LoopPump.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

TEST(SerialWorkerTest, AJobThatThrowsBecomesAnErrorCompletionAndTheWorkerGoesOn)
{
    rt::LogCapture log;
    rt::SteadyClock clock;
    rt::Loop loop(clock);
    rt::SerialWorker worker(loop);
    std::optional<rt::Result<int>> failed, after;
    worker.pushResult<int>("decoding pic.png", []() -> rt::Result<int> { throw std::runtime_error("out of memory"); },
                           [&](rt::Result<int> r) { failed = std::move(r); });
    worker.pushResult<int>("counting", [] { return rt::Result<int>(7); },
                           [&](rt::Result<int> r) { after = std::move(r); });
    // Waiting for the second result alone is enough: the next check relies on the first job's
    // completion having run before it.
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return after.has_value(); }));
    ASSERT_TRUE(failed.has_value());
    ASSERT_FALSE(failed->ok());
    // The message names the job, while the exception's text goes to the details.
    EXPECT_NE(failed->error().message.find("decoding pic.png"), std::string::npos);
    EXPECT_EQ(failed->error().details, "out of memory");
    EXPECT_TRUE(log.contains("out of memory"));
    ASSERT_TRUE(after->ok());
    EXPECT_EQ(after->value(), 7);
}

}  // namespace
