/*
 * Opens a GameView against a database in a temporary home directory and checks how its single
 * record is created, read back, written and logged. open() starts the work, a worker runs the SQL,
 * and the tests step frames until dataReady() has been called. The record lives in the static
 * DataBaseOperator::recordDatas; clearing it and opening a new view plays the part of a later run
 * on the same files.
 */
#include "app/ambrook/display/GameView.h"

#include "app/App.h"
#include "app/ambrook/data/database/DataBaseOperator.h"
#include "tests/app/shell/StageDriver.h"

#include "runtime/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using tovira::App;
using tovira::DataBaseOperator;

// The root view's use of the shell: the system's columns, a count of dataReady.
class RootView final : public tovira::GameView {
public:
    void open()
    {
        // Names, types and defaults are three lists matched by position, eight entries each: the
        // sixth column, saveDress, is an OBJECT with the default null. A new column needs an entry
        // at the same place in all three.
        userdataConfig("AppQelu", {"uid", "username", "password", "sex", "firstUse", "saveDress", "isGuide", "facemode"},
                       {"INTEGER", "TEXT", "TEXT", "TEXT", "BOOLEAN", "OBJECT", "BOOLEAN", "INTEGER"},
                       {0, "", "", "", true, nullptr, true, 1});
    }
    void write() { dbUpdata(); }
    int readyCalls = 0;

protected:
    void dataReady() override { ++readyCalls; }
};

class GameViewRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the generated name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/tovira-gameview-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        tovira::Settings settings = tovira::Settings::defaults();
        settings.home = home_;
        App::startServices(driver_.loop, settings);
        // The record is static and would otherwise carry over from a preceding test.
        DataBaseOperator::recordDatas.reset();
    }
    void TearDown() override
    {
        // The services are stopped before their home directory is deleted below.
        App::stopServices();
        App::reset();
        DataBaseOperator::recordDatas.reset();
        std::filesystem::remove_all(home_);
    }

    // Steps frames until done() holds, giving the SQL worker real time.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Waits at most 5 ms of real time for the worker to post something, then runs a frame,
            // and gives up after 10 seconds in all.
            driver_.loop.waitForPosted(5ms);
            driver_.frame();
        }
        return true;
    }

    // Runs a fixed 20 rounds with no condition to wait for, so that a second, unwanted dataReady()
    // call would have time to arrive.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            driver_.loop.waitForPosted(5ms);
            driver_.frame();
        }
    }

    std::filesystem::path home_;
    tovira::testing::StageDriver driver_;
};

TEST_F(GameViewRecordTest, OnTheFirstRunInsertsTheDefaultRowThenCallsDataReadyOnce)
{
    {
        auto view = std::make_shared<RootView>();
        view->open();
        ASSERT_TRUE(pumpUntil([&] { return view->readyCalls > 0; }));
        settle();
        EXPECT_EQ(view->readyCalls, 1);
        ASSERT_TRUE(DataBaseOperator::recordDatas);
        ASSERT_EQ(DataBaseOperator::recordDatas->size(), 1u);
        const auto& row = DataBaseOperator::recordDatas->front();
        EXPECT_EQ(row["uid"], 0);
        EXPECT_EQ(row["firstUse"], true);
        EXPECT_EQ(row["facemode"], 1);
        EXPECT_TRUE(row["saveDress"].is_null());
    }
    settle();

    // A later run finds the row: no second insert, dataReady once.
    DataBaseOperator::recordDatas.reset();
    auto again = std::make_shared<RootView>();
    again->open();
    ASSERT_TRUE(pumpUntil([&] { return again->readyCalls > 0; }));
    settle();
    EXPECT_EQ(again->readyCalls, 1);
    // A repeated insert would show up here as a second row.
    EXPECT_EQ(DataBaseOperator::recordDatas->size(), 1u);
}

TEST_F(GameViewRecordTest, WritingTheRowListsItsColumnsWithoutThePassword)
{
    auto view = std::make_shared<RootView>();
    view->open();
    ASSERT_TRUE(pumpUntil([&] { return view->readyCalls > 0; }));
    // This reference points into recordDatas and must not be used once the record is reset further
    // down.
    auto& row = DataBaseOperator::recordDatas->front();
    row["uid"] = 42;
    row["username"] = "amy@example.com";
    row["password"] = "s3cret-pass";

    // Capturing starts right before the write, so that the checks concern what the write logs.
    rt::LogCapture log;
    view->write();
    EXPECT_TRUE(log.contains("uid:42"));
    EXPECT_TRUE(log.contains("username:amy@example.com"));
    EXPECT_TRUE(log.contains("facemode:1"));
    EXPECT_FALSE(log.contains("s3cret-pass"));
    EXPECT_FALSE(log.contains("password"));

    // Lets the worker finish storing the row before the view goes and the next one reads it.
    settle();
    view.reset();

    // Stored: the next run reads it back, the password clear in memory again.
    DataBaseOperator::recordDatas.reset();
    auto next = std::make_shared<RootView>();
    next->open();
    ASSERT_TRUE(pumpUntil([&] { return next->readyCalls > 0; }));
    const auto& stored = DataBaseOperator::recordDatas->front();
    EXPECT_EQ(stored["uid"], 42);
    EXPECT_EQ(stored["username"], "amy@example.com");
    EXPECT_EQ(stored["password"], "s3cret-pass");
}

}  // namespace
