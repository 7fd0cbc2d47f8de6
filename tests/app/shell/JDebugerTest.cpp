/*
 * Checks the text line JDebuger logs and the message it sends to a debug panel over a local
 * channel. A call has to pass the priority mask, then its arguments are joined with commas behind
 * the label jdk and the priority number. LogCapture collects the lines, while a listener on the
 * panel's connection name receives the same text as data. The mask outlives a single test, so the
 * fixture restores it.
 */
#include "app/core/JDebuger.h"

#include "runtime/core/Log.h"
#include "runtime/device/LocalChannel.h"
#include "runtime/device/LocalChannelListener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using tovira::JDebuger;
using tovira::JPriority;

// The debug channel opens on first use, so its runtime folder is set before any test.
struct RuntimeFolder {
    RuntimeFolder()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/tovira-jdebuger-test-XXXXXX";
        root = ::mkdtemp(pattern);
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    }
    ~RuntimeFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
};
const RuntimeFolder kRuntimeFolder;

class JDebugerTest : public ::testing::Test {
protected:
    void TearDown() override { JDebuger::setMask(JPriority::ALL); }
};

TEST_F(JDebugerTest, WritesLabelPriorityAndArgumentsJoinedByCommas)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* line;
    };
    const std::vector<std::string> list = {"x", "y"};
    // The number in brackets is the priority's bit: 1 for trace, 4 for warning, 8 for error. Lists
    // and JSON arrays are spread into their elements, whereas a JSON object stays one argument.
    const Case cases[] = {
        {"trace of a text and a number", [] { JDebuger::trace("a", 2); }, "jdk:(1) a,2"},
        {"trace without arguments", [] { JDebuger::trace(); }, "jdk:(1) "},
        {"error", [] { JDebuger::error("model", "missing"); }, "jdk:(8) model,missing"},
        {"a list contributes its elements", [&] { JDebuger::trace(list, 3); }, "jdk:(1) x,y,3"},
        {"print with other priority bits", [] { JDebuger::print(JPriority::WARNING, "w"); }, "jdk:(4) w"},
        {"reals and Booleans", [] { JDebuger::trace(0.5, 2.0, true); }, "jdk:(1) 0.5,2,true"},
        {"JSON values", [] { JDebuger::trace(nlohmann::json{{"k", 1}}, nlohmann::json::array({1, "b"})); },
         "jdk:(1) {\"k\":1},1,b"},
    };
    for (const auto& c : cases) {
        // A capture per case keeps the expected count at one line.
        rt::LogCapture log;
        c.call();
        ASSERT_EQ(log.lines().size(), 1u) << c.what;
        EXPECT_EQ(log.lines()[0], c.line) << c.what;
    }
}

TEST_F(JDebugerTest, WritesNothingForAPriorityOutsideTheMask)
{
    JDebuger::setMask(JPriority::ERROR);
    rt::LogCapture log;
    JDebuger::trace("hidden");
    JDebuger::error("shown");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"jdk:(8) shown"});
}

TEST_F(JDebugerTest, SendsEachMessageToTheDebugPanelConnection)
{
    std::string error;
    auto panel = rt::LocalChannelListener::tryListen(rt::LocalChannel::runtimeDir(), "__jdk_debuger_panel", &error);
    ASSERT_TRUE(panel) << error;
    rt::LogCapture log;
    JDebuger::trace("a", 2);
    auto message = panel->receive(2000ms);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->method, "print");
    // Label, priority and joined text travel as three separate values, without the brackets of the
    // log line.
    EXPECT_EQ(message->args, nlohmann::json({"jdk", 1, "a,2"}));
}

TEST_F(JDebugerTest, StillWritesTheLineWhenNoPanelListens)
{
    rt::LogCapture log;
    JDebuger::trace("nobody");
    EXPECT_TRUE(log.contains("jdk:(1) nobody"));
}

}  // namespace
