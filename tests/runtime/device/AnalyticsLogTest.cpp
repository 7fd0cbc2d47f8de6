/*
 * Checks that reports are appended to a file as JSON lines, and that a failed write is only
 * logged. The file is compared as raw text, so key order and line ends belong to the expected
 * format.
 */
#include "runtime/device/AnalyticsLog.h"

#include "runtime/core/Log.h"

#include "tests/runtime/io/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using rt::test::readText;

TEST(AnalyticsLogTest, EveryReportIsOneJsonLineAppendedInOrder)
{
    rt::test::TempDir home;
    // The storage folder is not created by the test.
    const auto file = home / "storage" / "analytics.jsonl";
    {
        rt::AnalyticsLog log(file);
        log.start("4f1c9a7e2b6d3058c1e9f4a27b8d6c30", "360");
        log.resume();
        log.signIn("7");
        log.setAccountType(1);
        log.pause();
    }
    // A second run appends to the first one's lines.
    rt::AnalyticsLog(file).resume();

    EXPECT_EQ(readText(file),
              "{\"event\":\"start\",\"key\":\"4f1c9a7e2b6d3058c1e9f4a27b8d6c30\",\"channel\":\"360\"}\n"
              "{\"event\":\"resume\"}\n"
              "{\"event\":\"signIn\",\"id\":\"7\"}\n"
              "{\"event\":\"accountType\",\"type\":1}\n"
              "{\"event\":\"pause\"}\n"
              "{\"event\":\"resume\"}\n");
}

TEST(AnalyticsLogTest, AReportThatCannotBeWrittenIsLostWithoutFailingTheCaller)
{
    rt::test::TempDir home;
    std::ofstream(home / "plain-file") << "";
    rt::LogCapture diagnostics;
    // The parent is a plain file, so no file can be created beneath it; the constructor still
    // succeeds.
    rt::AnalyticsLog log(home / "plain-file" / "analytics.jsonl");
    log.resume();
    log.signIn("7");
    // One diagnostic for each of the two lost reports.
    ASSERT_EQ(diagnostics.lines().size(), 2u);
    EXPECT_TRUE(diagnostics.contains("analytics: a report is lost")) << diagnostics.text();
}

}  // namespace
