/*
 * Checks messages passed from a sender to a listener that meet at a socket file in a folder. A
 * listener has to be open before a send can succeed; with nobody there, send returns false. The
 * fixture gives its tests a fresh root and removes it afterwards, while the channel folder below
 * it is only named. The default folder is tested apart from the fixture, through the process
 * environment.
 */
#include "runtime/device/LocalChannel.h"
#include "runtime/device/LocalChannelListener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

class LocalChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/tovira-channel-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Not created here, so a test can make it first with permissions of its own.
        folder_ = root_ / "tovira";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
    std::filesystem::path folder_;
};

TEST_F(LocalChannelTest, AListenerReceivesTheMethodAndArgumentsSentToItsConnection)
{
    std::string error;
    auto listener = rt::LocalChannelListener::tryListen(folder_, "__jdk_debuger_panel", &error);
    ASSERT_TRUE(listener) << error;
    rt::LocalChannel channel(folder_);

    EXPECT_TRUE(channel.send("__jdk_debuger_panel", "print", {"jdk", 1, "a,2"}));

    // The message waits until it is read, so one thread can send and then receive; the time limit
    // bounds a failure.
    auto message = listener->receive(2000ms);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->method, "print");
    // Arguments keep their JSON types: 1 stays a number, and the comma in "a,2" does not split it.
    EXPECT_EQ(message->args, nlohmann::json({"jdk", 1, "a,2"}));
}

TEST_F(LocalChannelTest, SendingWithNobodyListeningIsDroppedWithoutAnError)
{
    rt::LocalChannel channel(folder_);
    EXPECT_FALSE(channel.send("__jdk_debuger_panel", "print", nlohmann::json::array()));
    EXPECT_FALSE(channel.send("__jdk_debuger_panel", "print", nlohmann::json::array()));
}

TEST_F(LocalChannelTest, ConnectionNamesThatCouldLeaveTheFolderAreRefused)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // A name becomes part of a file path. Slashes, a leading dot, spaces, bytes outside ASCII and
    // the empty name are refused; dots and hyphens further in are accepted.
    const Case cases[] = {
        {"__jdk_debuger_panel", true}, {"panel-2.log", true}, {"", false},       {"../escape", false},
        {"a/b", false},                {".hidden", false},    {"sp ace", false}, {"\xe4\xb8\xad", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::LocalChannel::validConnectionName(c.name), c.valid) << c.name;

    rt::LocalChannel channel(folder_);
    EXPECT_FALSE(channel.send("../../etc/x", "print", nlohmann::json::array()));
    EXPECT_FALSE(rt::LocalChannelListener::tryListen(folder_, "../x"));
}

TEST_F(LocalChannelTest, AFolderOthersMayWriteIsNotUsed)
{
    ASSERT_EQ(::mkdir(folder_.c_str(), 0777), 0);
    // The umask can take bits away from the mode given to mkdir. With a mask of 022 the folder
    // would be 0755 and not writable by others, so the mode is set again here.
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    std::string error;
    EXPECT_FALSE(rt::LocalChannelListener::tryListen(folder_, "panel", &error));
    EXPECT_NE(error.find("writable by other users"), std::string::npos) << error;
}

TEST_F(LocalChannelTest, TheListenerRemovesItsSocketFileWhenItCloses)
{
    auto listener = rt::LocalChannelListener::tryListen(folder_, "panel");
    ASSERT_TRUE(listener);
    // Dereferenced without a check because "panel" is a valid connection name.
    const auto path = *rt::LocalChannel::socketPath(folder_, "panel");
    EXPECT_TRUE(std::filesystem::is_socket(path));
    listener.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LocalChannelFolderTest, TheRuntimeFolderFollowsXdgRuntimeDir)
{
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(rt::LocalChannel::runtimeDir(), std::filesystem::path("/run/user/4242/tovira"));
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable the folder name carries the user id, which keeps the folders of
    // different users apart.
    EXPECT_EQ(rt::LocalChannel::runtimeDir().filename(), "tovira-" + std::to_string(::getuid()));
}

}  // namespace
