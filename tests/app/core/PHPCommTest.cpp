/*
 * Runs the PHP request class against a loopback HTTP server, and feeds damaged text straight to
 * its reply parser. A test sets the status, reply and delay, then sends; the server's thread
 * records the request and answers, while the test thread pumps the loop that raises DATA_COMPLETE
 * or DATA_FAILED. The recorded requests are shared by both threads and read under the mutex.
 * Waiting is done on log lines, request counts or events, with fixed pauses only where nothing is
 * supposed to happen.
 */
#include "app/net/PHPCalls.h"
#include "app/net/PHPComm.h"

#include "tests/runtime/io/LoopPump.h"
#include "tests/runtime/io/LoopbackServer.h"

#include "runtime/core/Clock.h"
#include "runtime/core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using tovira::PHPComm;

// One request as the server received it. The body is kept undecoded, so that tests can check the
// encoding itself.
struct Seen {
    std::string path;
    std::string contentType;
    std::string body;
};

struct PHPCommFixture : ::testing::Test {
    rt::LogCapture log;  // first: outlives the client whose worker may still write
    rt::SteadyClock clock;
    rt::Loop loop{clock};
    rt::test::LoopbackServer peer;
    std::shared_ptr<rt::HttpClient> http = std::make_shared<rt::HttpClient>(loop);
    std::mutex mutex;
    std::vector<Seen> seen;
    int status = 200;
    std::string reply = R"({"status":"y","info":"ok"})";
    // Atomic because the server thread reads it without taking the mutex.
    std::atomic<int> delayMs{0};

    void SetUp() override
    {
        // The pattern takes a single word after /App/, so one handler serves whatever command a
        // test uses.
        peer.server().Post(R"(/App/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // This lock ends before the sleep. Held across it, requests() would block for the
                // whole delay, and no test could act while an answer is still outstanding.
                std::lock_guard lock(mutex);
                seen.push_back({req.path, req.get_header_value("Content-Type"), req.body});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            std::lock_guard lock(mutex);
            res.status = status;
            // Sent as text/html even when the reply is JSON, so the client cannot depend on the
            // content type to accept it.
            res.set_content(reply, "text/html");
        });
        peer.start();
    }

    std::shared_ptr<PHPComm> make(const std::string& command)
    {
        return std::make_shared<PHPComm>(command, peer.url("/"), http);
    }

    // Sends and waits until the loop has handled the answer: every answer, good
    // or bad, first writes its "reply" line, and a failed transfer its "failed" line.
    bool send(PHPComm& comm, int& completions)
    {
        // Each call adds one more listener, so a request sent twice through here would count its
        // completions double; the tests make a new request for each send.
        comm.on(PHPComm::DATA_COMPLETE, [&](rt::Event&) { ++completions; });
        // Counted before phpLoad(), so that even an immediate answer raises the number above it.
        const std::size_t before = handled(comm);
        comm.phpLoad();
        return rt::test::pumpUntil(loop, [&] { return handled(comm) > before; });
    }

    // Lines are matched by command name, not by object: two requests with the same command share
    // one count, and clearing the log sets it back to zero.
    std::size_t handled(const PHPComm& comm) const
    {
        const std::string reply = "PHPComm " + comm.command() + " reply ";
        const std::string failed = "PHPComm " + comm.command() + " failed: ";
        std::size_t n = 0;
        for (const auto& line : log.lines())
            if (line.find(reply) != std::string::npos || line.find(failed) != std::string::npos)
                ++n;
        return n;
    }

    std::size_t requests()
    {
        std::lock_guard lock(mutex);
        return seen.size();
    }
};

TEST_F(PHPCommFixture, AFormVariableSetTwiceIsSentOnceWithTheLastValue)
{
    auto comm = make("register");
    comm->setVar("email", "a@b.c");
    comm->setVar("sex", "w");
    comm->setVar("email", "new mail@b.c");
    int done = 0;
    ASSERT_TRUE(send(*comm, done));
    EXPECT_EQ(done, 1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen[0].path, "/App/register");
    EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].body, "email=new+mail%40b.c&sex=w");
}

TEST_F(PHPCommFixture, ARawBodyReplacesTheFormAndGoesAsItIs)
{
    auto comm = make("onSaveMake");
    comm->setVar("uid", "9");
    std::string parts = std::string("9|separator|0|separator|GIF89a\0\x01\xFF", 30);
    // From here on the uid set above is not sent: the bytes alone form the body, and the content
    // type changes with them.
    comm->setVarWithByteArray(std::vector<std::uint8_t>(parts.begin(), parts.end()));
    int done = 0;
    ASSERT_TRUE(send(*comm, done));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen[0].contentType, "application/octet-stream");
    EXPECT_EQ(seen[0].body, parts);
}

TEST_F(PHPCommFixture, AnAnswerSetsItsFieldsAndAMissingFieldReadsAsNull)
{
    struct Case {
        std::string reply;
        // Optional, so that a field missing from the reply differs from one that is present but
        // empty.
        std::optional<std::string> status, info;
        json data;
    };
    // The third reply begins with a UTF-8 byte order mark and a space and ends in a newline. It
    // has none of the three fields, yet it still counts as a good answer. The data field may be an
    // object, a string or an array.
    const Case cases[] = {
        {R"({"status":"y","info":"ok"})", "y", "ok", nullptr},
        {R"({"status":"n","info":"bad","data":{"id":5,"sex":"m"}})", "n", "bad", json{{"id", 5}, {"sex", "m"}}},
        {"\xEF\xBB\xBF {\"uid\":77}\n", std::nullopt, std::nullopt, nullptr},
        {R"({"status":"y","data":"Upload/a.jpg"})", "y", std::nullopt, "Upload/a.jpg"},
        {R"({"status":"y","data":[{"id":1},{"id":2}]})", "y", std::nullopt, json::array({{{"id", 1}}, {{"id", 2}}})},
    };
    for (const auto& c : cases) {
        reply = c.reply;
        // A new request for each case, so no field can be left over from the reply before.
        auto comm = make("getUid");
        int done = 0;
        ASSERT_TRUE(send(*comm, done));
        ASSERT_EQ(done, 1) << c.reply;
        EXPECT_EQ(comm->status, c.status) << c.reply;
        EXPECT_EQ(comm->info, c.info) << c.reply;
        EXPECT_EQ(comm->dataObj, c.data) << c.reply;
        EXPECT_TRUE(comm->jsonObj.is_object());
    }
}

TEST_F(PHPCommFixture, ErrorStatusesNonJsonRepliesAndFailedConnectionsRaiseOnlyAFailureAndADiagnostic)
{
    struct Case {
        int status;
        std::string reply;
        const char* diagnostic;
    };
    // The first body would be a good answer by itself, which shows that the HTTP status decides
    // first. An array is valid JSON but still fails, because only an object is accepted.
    const Case cases[] = {
        {500, R"({"status":"y"})", "HTTP status 500"},
        {404, "<html>not found</html>", "HTTP status 404"},
        {200, "<html>error page</html>", "not a JSON object"},
        {200, "[1,2,3]", "not a JSON object"},
        {200, "", "not a JSON object"},
    };
    for (const auto& c : cases) {
        status = c.status;
        reply = c.reply;
        // Three cases expect the same text, so an old line would satisfy a later case if the log
        // were kept.
        log.clear();
        auto comm = make("bug");
        int done = 0;
        int failed = 0;
        // Registered before send(), which pumps the loop and may already deliver the failure.
        comm->on(PHPComm::DATA_FAILED, [&](rt::Event&) { ++failed; });
        ASSERT_TRUE(send(*comm, done));
        // send() returns on the log line, which can come before the event, so the event gets a
        // wait of its own.
        EXPECT_TRUE(rt::test::pumpUntil(loop, [&] { return failed == 1; })) << c.reply;
        EXPECT_EQ(done, 0) << c.reply;
        EXPECT_TRUE(log.contains(c.diagnostic)) << c.reply;
    }

    log.clear();
    // The address is taken while the server is running; after stop() nothing answers there, and
    // the transfer itself fails.
    const std::string url = peer.url("/");
    peer.stop();
    PHPComm comm("login", url, http);
    int done = 0;
    int failed = 0;
    comm.on(PHPComm::DATA_COMPLETE, [&](rt::Event&) { ++done; });
    comm.on(PHPComm::DATA_FAILED, [&](rt::Event&) { ++failed; });
    comm.phpLoad();
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return failed == 1; }));
    EXPECT_TRUE(log.contains("failed"));
    EXPECT_EQ(done, 0);
}

TEST_F(PHPCommFixture, DiagnosticsShowTheCommandVariablesAndReplyButNeverThePassword)
{
    reply = R"({"status":"y","info":"welcome","data":{"id":12,"sex":"m"}})";
    auto comm = make("login");
    comm->setVar("email", "me@example.com");
    comm->setVar("passwd", "Top-Secret-42");
    int done = 0;
    ASSERT_TRUE(send(*comm, done));
    ASSERT_EQ(done, 1);
    const std::string text = log.text();
    EXPECT_EQ(text.find("Top-Secret-42"), std::string::npos);
    EXPECT_TRUE(log.contains("login"));
    EXPECT_TRUE(log.contains("me@example.com"));
    // The variable's name is expected in the log while its value is not, so a reader can still
    // tell that a password was sent.
    EXPECT_TRUE(log.contains("passwd"));
    EXPECT_TRUE(log.contains("welcome"));
    // The members of the data object are logged as name=value pairs.
    EXPECT_TRUE(log.contains("id=12"));
    std::lock_guard lock(mutex);
    EXPECT_NE(seen[0].body.find("passwd=Top-Secret-42"), std::string::npos);  // the server still gets it
}

TEST_F(PHPCommFixture, ADestroyedRequestIsNeverCalledBackAndAListenerMayDropIt)
{
    int done = 0;
    delayMs = 100;  // the answer comes after the request is gone
    {
        PHPComm comm("bug", peer.url("/"), http);
        comm.on(PHPComm::DATA_COMPLETE, [&](rt::Event&) { ++done; });
        comm.phpLoad();
        // Waiting until the server has the request makes sure that the object dies with an answer
        // pending, not before anything was sent.
        ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return requests() == 1; }));
    }
    // Pumps well past the 100 ms delay, so a late callback would have had its chance.
    rt::test::pumpFor(loop, 250ms);
    EXPECT_EQ(done, 0);
    delayMs = 0;

    // The listener below resets this very pointer, the test's only reference, while the event is
    // still being raised.
    auto held = make("bug");
    held->on(PHPComm::DATA_COMPLETE, [&](rt::Event&) {
        ++done;
        held.reset();  // the caller lets go of its request inside the listener
    });
    held->phpLoad();
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return done == 1; }));
    EXPECT_EQ(held, nullptr);
}

TEST_F(PHPCommFixture, CallsInFlightAreKeptUntilTheyEndAndDroppedWithTheirOwner)
{
    std::vector<std::string> ends;
    tovira::PHPCalls calls;
    // Answered and failed each end their own call; nothing stays behind.
    calls.send(make("bug"), [&](PHPComm& c) { ends.push_back("answered " + c.info.value_or("")); },
               [&](PHPComm&) { ends.push_back("failed"); });
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return ends.size() == 1; }));
    EXPECT_EQ(calls.inFlight(), 0u);
    status = 500;
    calls.send(make("bug"), [&](PHPComm&) { ends.push_back("answered"); },
               [&](PHPComm&) { ends.push_back("failed"); });
    calls.send(make("bug"), [&](PHPComm&) { ends.push_back("answered"); });  // no failure handler
    // Nothing ends until the loop is pumped, so both calls are still counted here.
    EXPECT_EQ(calls.inFlight(), 2u);
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return calls.inFlight() == 0; }));
    // The third call failed as well but left no entry: without a failure handler it just ends and
    // leaves the list.
    EXPECT_EQ(ends, (std::vector<std::string>{"answered ok", "failed"}));

    // Calls whose owner is gone are never answered.
    status = 200;
    delayMs = 100;
    {
        tovira::PHPCalls gone;
        gone.send(make("bug"), [&](PHPComm&) { ends.push_back("late"); });
        // The server's count covers the whole test: three requests from above and this one. The
        // owner is then destroyed while its answer is delayed.
        ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return requests() == 4; }));
    }
    rt::test::pumpFor(loop, 250ms);
    EXPECT_EQ(ends.size(), 2u);
}

TEST(PHPCommReply, RandomAndTruncatedBytesNeverCrashTheParser)
{
    const std::string valid =
        R"({"status":"y","info":"\u4f60\u597d","data":[{"id":1,"texture":"a.jpg","x":[1.5e3,null,true]}]})";
    // A fixed seed gives the same sequence on each run, so a failing input can be reproduced.
    std::mt19937 rng(2024);
    int accepted = 0;
    // The cut runs up to and including the full length. Each shorter piece lacks the final brace
    // and must be refused, which leaves one accepted text.
    for (std::size_t cut = 0; cut <= valid.size(); ++cut) {
        const auto parsed = PHPComm::parseReply(std::string_view(valid).substr(0, cut));
        if (parsed) {
            EXPECT_TRUE(parsed->is_object());
            ++accepted;
        }
    }
    EXPECT_EQ(accepted, 1);  // only the whole reply
    for (int round = 0; round < 20000; ++round) {
        std::string bytes = valid;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The remainder needs a text that is not empty, which is why an edit that erases
            // everything is followed by a new "{".
            const std::size_t at = rng() % bytes.size();
            switch (rng() % 3) {
            case 0: bytes[at] = static_cast<char>(rng()); break;
            // Removes one to four bytes; erase stops at the end of the string by itself.
            case 1: bytes.erase(at, 1 + rng() % 4); break;
            // The literal holds eleven characters, so the index 0 to 10 reaches each of them but
            // not the terminator.
            default: bytes.insert(at, 1, "{}[]\",:\\0e-"[rng() % 11]); break;
            }
            if (bytes.empty())
                bytes = "{";
        }
        const auto parsed = PHPComm::parseReply(bytes);
        // Refusal is not demanded, since a changed letter inside a string still leaves valid JSON.
        if (parsed) {
            EXPECT_TRUE(parsed->is_object());
        }
    }
    for (int round = 0; round < 2000; ++round) {
        std::string noise(rng() % 64, '\0');
        for (auto& ch : noise)
            ch = static_cast<char>(rng());
        const auto parsed = PHPComm::parseReply(noise);
        EXPECT_TRUE(!parsed || parsed->is_object());
    }
}

TEST_F(PHPCommFixture, DamagedRepliesThroughTheWholePathRaiseAtMostOneCompletion)
{
    const std::string valid = R"({"status":"y","info":"ok","data":{"id":3,"list":["a","\u00e9"]}})";
    std::mt19937 rng(99);
    for (int round = 0; round < 40; ++round) {
        // The length can be anything from 0 to the whole reply, so some rounds may send it
        // undamaged.
        std::string bytes = valid.substr(0, rng() % (valid.size() + 1));
        if (!bytes.empty() && rng() % 2)
            bytes[rng() % bytes.size()] = static_cast<char>(rng());
        reply = bytes;
        auto comm = make("onSelectMakes");
        int done = 0;
        ASSERT_TRUE(send(*comm, done));
        // The parser's own verdict on the same bytes sets the expectation: one completion if it
        // accepts them, none if it does not.
        EXPECT_EQ(done, PHPComm::parseReply(bytes) ? 1 : 0) << bytes;
    }
}

}  // namespace
