// Password hashing is bounded: login and register take a slot of the hashing gate and
// answer "busy" rather than queue without end when it stays full. The server's slots
// hash in helper processes.
#include <gtest/gtest.h>

#include <sodium.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "AppCommands.h"
#include "Database.h"
#include "HashHelper.h"
#include "Password.h"
#include "ServerCore.h"
#include "ServerFixtures.h"
#include "ServerOptions.h"
#include "ServerProcess.h"

namespace tovira::server {
namespace {

using namespace std::chrono_literals;

// The zero wait makes a full gate refuse at once, so the third attempt doesn't slow the test.
TEST(HashGate, GivesAtMostItsSlotsAtOnceAndTakesThemBackWhenPassesGo) {
    HashGate gate(2, 0ms);
    auto first = gate.tryEnter();
    // Spelled as an optional so that reset() below can destroy the pass early, which is what gives
    // its slot back.
    std::optional<HashGate::Pass> second = gate.tryEnter();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(gate.tryEnter());
    second.reset();
    EXPECT_TRUE(gate.tryEnter());
    EXPECT_GE(HashGate::defaultSlots(), 1);
}

TEST(HashGate, LoginAndRegisterAnswerBusyWhileEverySlotIsTaken) {
    // libsodium must be initialised before it is used. It returns 0 the first time and 1 when that
    // was already done, so both pass.
    ASSERT_GE(sodium_init(), 0);
    testing::TempFolder temp;
    auto database = Database::tryOpen(temp.path() / "db.sqlite");
    ASSERT_TRUE(database.ok()) << database.error();
    // With a single slot, the one pass held by the test is enough to make both commands find the
    // gate full.
    HashGate gate(1, 0ms);
    AppCommands commands(*database.value(), temp.path() / "upload", gate);
    const std::string form = "application/x-www-form-urlencoded";
    const std::string registration = "email=a%40b.cn&username=n&passwd=secret1&sex=w&uid=0";
    const std::string login = "email=a%40b.cn&passwd=secret1";
    {
        // The pass lasts until the end of this block. The same two requests must succeed right
        // after it, which also shows that the refused registration stored no account.
        const auto held = gate.tryEnter();
        ASSERT_TRUE(held);
        EXPECT_EQ(commands.run("register", form, registration).reply["info"], "服务器繁忙");
        const auto busy = commands.run("login", form, login).reply;
        EXPECT_EQ(busy["info"], "服务器繁忙");
        // A refused login still carries the data key, with null in it.
        EXPECT_TRUE(busy.contains("data") && busy["data"].is_null());
    }
    EXPECT_EQ(commands.run("register", form, registration).reply["info"], "注册成功");
    EXPECT_EQ(commands.run("login", form, login).reply["info"], "登录成功");
}

// Verifiers made in the helper and in this process must check the same either way:
// the stored ones were made before hashing moved out of the server.
TEST(HashHelper, ChecksVerifiersAsThisProcessDoesAndIsStartedAgainWhenKilled) {
    ASSERT_GE(sodium_init(), 0);
    HashHelper helper(TOVIRA_SERVER_BINARY);
    const auto fromHelper = helper.tryHash("secret1");
    const auto fromHere = Password::tryHash("secret2");
    ASSERT_TRUE(fromHelper && fromHere);
    EXPECT_TRUE(fromHelper->starts_with("$argon2id$")) << *fromHelper;
    EXPECT_TRUE(Password::matches(*fromHelper, "secret1"));
    EXPECT_FALSE(Password::matches(*fromHelper, "secret2"));
    struct Case {
        std::string verifier;
        std::string clear;
        bool matches;
    };
    // The verifiers are crossed: the helper checks one made here and one of its own. An empty
    // password and text that is no verifier count as a mismatch.
    const Case cases[] = {
        {*fromHelper, "secret1", true},
        {*fromHelper, "secret2", false},
        {*fromHere, "secret2", true},
        {*fromHere, "", false},
        {"not a verifier", "secret1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(helper.matches(c.verifier, c.clear), c.matches) << c.verifier;

    // Lists the children of the test process itself. Exactly one is expected, so index 0 below is
    // the helper that gets killed.
    const auto helpers = testing::childProcesses(::getpid());
    ASSERT_EQ(helpers.size(), 1u);
    ::kill(helpers[0], SIGKILL);
    // The first call after the kill must already give the right answer, with no failed attempt in
    // between.
    EXPECT_EQ(helper.matches(*fromHere, "secret2"), true);
    const auto replaced = testing::childProcesses(::getpid());
    ASSERT_EQ(replaced.size(), 1u);
    // One child with another pid means the dead helper was replaced, not joined by a second one.
    EXPECT_NE(replaced[0], helpers[0]);
}

TEST(HashHelper, AServerWhoseHelperCannotStartDoesNotStart) {
    testing::TempFolder temp;
    std::ostringstream log;
    ServerOptions options;
    options.dataDir = temp.path() / "data";
    options.hashHelper = temp.path() / "no-such-program";
    const auto core = ServerCore::tryCreate(options, log);
    ASSERT_FALSE(core.ok());
    // The error has to name the program that could not be started, so that the setting at fault
    // can be found.
    EXPECT_NE(core.error().find("no-such-program"), std::string::npos) << core.error();
}

}  // namespace
}  // namespace tovira::server
