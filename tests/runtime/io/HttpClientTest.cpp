/*
 * Runs the HTTP client against a small server on the same machine. The server's handlers run on
 * its own threads, while the client's callbacks run on the test's thread when the loop is pumped,
 * so data used by both sides needs a lock or an atomic. Most tests register a handler, start the
 * peer, send, and pump until a Recorder has seen an end. The others close or destroy things midway
 * and check that nothing is called any more.
 */
#include "runtime/io/HttpClient.h"

#include "LoopPump.h"
#include "LoopbackServer.h"

#include "runtime/core/Clock.h"
#include "runtime/io/FormData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Keeps what a transfer reported. The callbacks hold a pointer to this object, so it must stay in
// place for as long as they can still be called.
struct Recorder {
    std::optional<rt::HttpResponse> response;
    std::optional<rt::HttpError> error;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

    rt::HttpCallbacks callbacks()
    {
        return {[this](std::uint64_t l, std::uint64_t t) { progress.emplace_back(l, t); },
                [this](const rt::HttpResponse& r) { response = r; },
                [this](const rt::HttpError& e) { error = e; }};
    }
    // Progress is no end: a transfer is over with a response or with an error.
    bool ended() const { return response || error; }
};

struct HttpFixture : ::testing::Test {
    rt::SteadyClock clock;
    rt::Loop loop{clock};
    rt::test::LoopbackServer peer;
};

TEST_F(HttpFixture, AGetDeliversStatusAndBodyBytes)
{
    // The length is given because the data starts with a zero byte, where a plain C string would
    // already end.
    const std::string binary("\x00\x01\xFFpng", 6);
    peer.server().Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(binary, "application/octet-stream");
    });
    peer.start();
    rt::HttpClient client(loop);
    Recorder rec;
    client.send(rt::HttpRequest::get(peer.url("/file.bin")), rec.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return rec.ended(); }));
    ASSERT_TRUE(rec.response);
    EXPECT_EQ(rec.response->status, 200);
    EXPECT_EQ(rec.response->text(), binary);
}

// An error is for a transfer that got no usable answer. A 500 is an answer, so it arrives as a
// response with its body and is merely not successful.
TEST_F(HttpFixture, AnErrorStatusIsACompletionWithThatStatus)
{
    peer.server().Post("/App/x", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<html>oops</html>", "text/html");
    });
    peer.start();
    rt::HttpClient client(loop);
    Recorder rec;
    client.send(rt::HttpRequest::postForm(peer.url("/App/x"), "a=1"), rec.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return rec.ended(); }));
    ASSERT_TRUE(rec.response);
    EXPECT_EQ(rec.response->status, 500);
    EXPECT_FALSE(rec.response->successful());
}

TEST_F(HttpFixture, AFormPostAndARawPostArriveWithTheirContentTypes)
{
    // The handler fills the list on a server thread and the test reads it on its own, so both take
    // this lock.
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> seen;  // content type, body
    peer.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        seen.emplace_back(req.get_header_value("Content-Type"), req.body);
        res.set_content("{}", "application/json");
    });
    peer.start();
    rt::HttpClient client(loop);
    rt::FormData form;
    form.set("name", "a b");
    form.set("name", "c&d");
    Recorder a, b;
    client.send(rt::HttpRequest::postForm(peer.url("/echo"), form.encode()), a.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return a.ended(); }));
    // The zero and 0xFF bytes show that the body is sent as bytes, not as text. The comparison
    // below gives its length of 5 for the same reason.
    const std::vector<std::uint8_t> raw = {'1', '|', 0, 0xFF, '|'};
    client.send(rt::HttpRequest::postBytes(peer.url("/echo"), raw), b.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return b.ended(); }));
    std::lock_guard lock(m);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].second, "name=c%26d");
    EXPECT_EQ(seen[1].first, "application/octet-stream");
    EXPECT_EQ(seen[1].second, std::string("1|\0\xFF|", 5));
}

TEST_F(HttpFixture, ProgressReportsLoadedBytesAndTheKnownTotal)
{
    const std::string big(300000, 'x');
    peer.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    peer.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // The server calls this again with the next offset until done. The 300000 bytes go out as
        // four pieces of 65536 and one of 37856.
        res.set_chunked_content_provider("application/octet-stream", [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= big.size()) {
                sink.done();
                return true;
            }
            sink.write(big.data() + offset, std::min<size_t>(65536, big.size() - offset));
            return true;
        });
    });
    peer.start();
    rt::HttpClient client(loop);
    Recorder sized, chunked;
    client.send(rt::HttpRequest::get(peer.url("/sized")), sized.callbacks());
    client.send(rt::HttpRequest::get(peer.url("/chunked")), chunked.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return sized.ended() && chunked.ended(); }));

    ASSERT_FALSE(sized.progress.empty());
    EXPECT_EQ(sized.progress.back(), std::make_pair(std::uint64_t{big.size()}, std::uint64_t{big.size()}));
    for (std::size_t i = 1; i < sized.progress.size(); ++i)
        EXPECT_LE(sized.progress[i - 1].first, sized.progress[i].first);
    ASSERT_FALSE(chunked.progress.empty());
    // A chunked answer states no length, so its total is reported as 0 while the loaded bytes
    // still count up.
    EXPECT_EQ(chunked.progress.back(), std::make_pair(std::uint64_t{big.size()}, std::uint64_t{0}));
}

TEST_F(HttpFixture, AFailedConnectionIsAnErrorWithAType)
{
    peer.start();
    // The address is built while the server is up and its port is known; stopping it then leaves a
    // port that refuses the connection.
    const std::string url = peer.url("/gone");
    peer.stop();  // nobody listens on the port any more
    rt::HttpClient client(loop);
    Recorder rec;
    client.send(rt::HttpRequest::get(url), rec.callbacks());
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return rec.ended(); }));
    ASSERT_TRUE(rec.error);
    EXPECT_EQ(rec.error->type, rt::HttpErrorType::Connect);
    EXPECT_FALSE(rec.error->message.empty());
}

TEST_F(HttpFixture, RequestsRunConcurrentlyAndCompleteInTheOrderThePeerAnswers)
{
    // The first request is held until the client has delivered the second
    // one's answer: a client that ran them one after the other never finishes.
    std::mutex m;
    std::condition_variable cv;
    bool fastDelivered = false;
    peer.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        // The wait ends after five seconds at the latest, so a client that sends one request after
        // the other gets "slow" first instead of holding the server thread for good.
        cv.wait_for(lock, 5s, [&] { return fastDelivered; });
        res.set_content("slow", "text/plain");
    });
    peer.server().Get("/fast", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content("fast", "text/plain");
    });
    peer.start();
    rt::HttpClient client(loop);
    std::vector<std::string> order;
    // Runs on the loop as each answer is delivered. The flag is set under the handler's lock, so
    // the wake-up cannot slip in between its check and its wait.
    auto record = [&](const rt::HttpResponse& r) {
        order.push_back(r.text());
        std::lock_guard lock(m);
        fastDelivered = true;
        cv.notify_all();
    };
    client.send(rt::HttpRequest::get(peer.url("/slow")), {nullptr, record, nullptr});
    client.send(rt::HttpRequest::get(peer.url("/fast")), {nullptr, record, nullptr});
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(HttpFixture, ClosingATransferSilencesEveryCallbackEvenOnesAlreadyQueued)
{
    std::atomic<int> served{0};
    peer.server().Get("/data", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content(std::string(100000, 'd'), "application/octet-stream");
    });
    peer.start();
    rt::HttpClient client(loop);

    // Closed before it could start.
    Recorder early;
    client.send(rt::HttpRequest::get(peer.url("/data")), early.callbacks()).close();

    // Closed after the answer arrived but before the loop ran its completion:
    // the transfer's work token goes once its completion has been posted.
    Recorder late;
    // The count is read before sending, so a transfer that finishes quickly is not missed by the
    // wait below.
    std::uint64_t released = 0;
    loop.workInFlight(&released);
    rt::HttpTransfer transfer = client.send(rt::HttpRequest::get(peer.url("/data")), late.callbacks());
    // Waits without running the loop, so the completion stays queued and the transfer still counts
    // as active.
    ASSERT_TRUE(loop.waitForWorkReleased(released, std::chrono::steady_clock::now() + 10s));
    EXPECT_GE(served.load(), 1);
    EXPECT_TRUE(transfer.active());
    transfer.close();
    EXPECT_FALSE(transfer.active());
    // Gives any callback that survived the close a chance to run and be noticed.
    rt::test::pumpFor(loop, 200ms);

    for (const Recorder* r : {&early, &late}) {
        EXPECT_FALSE(r->ended());
        EXPECT_TRUE(r->progress.empty());
    }
}

TEST_F(HttpFixture, ATransferClosedFromItsOwnProgressCallbackCallsNothingMore)
{
    const std::string big(300000, 'p');
    peer.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(big, "application/octet-stream");
    });
    peer.start();
    rt::HttpClient client(loop);
    // Declared before the callbacks, which refer to it, and assigned when send returns. Callbacks
    // run just while the loop is pumped, so the progress callback finds the real transfer here.
    rt::HttpTransfer transfer;
    // Held by a shared pointer so that the test can tell when the callbacks are destroyed:
    // counting after close needs it alive, and the weak pointer shows that it goes later.
    auto calls = std::make_shared<int>(0);
    bool ended = false;
    rt::HttpCallbacks callbacks;
    // The callback keeps using what it captured after close(): closing must
    // not destroy the callback that is running.
    callbacks.onProgress = [&transfer, calls](std::uint64_t, std::uint64_t) {
        transfer.close();
        ++*calls;
    };
    callbacks.onComplete = [&](const rt::HttpResponse&) { ended = true; };
    callbacks.onError = [&](const rt::HttpError&) { ended = true; };
    std::weak_ptr<int> watch = calls;
    transfer = client.send(rt::HttpRequest::get(peer.url("/big")), std::move(callbacks));
    // Drops the test's own reference; otherwise the weak pointer could not expire at the end.
    calls.reset();
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return !transfer.active(); }));
    rt::test::pumpFor(loop, 100ms);
    EXPECT_FALSE(ended);
    EXPECT_TRUE(watch.expired());  // what the callbacks held is let go
}

TEST_F(HttpFixture, DestroyingTheClientCallsNothingBack)
{
    peer.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    peer.start();
    Recorder rec;
    {
        rt::HttpClient client(loop);
        client.send(rt::HttpRequest::get(peer.url("/x")), rec.callbacks());
        // Waits for something to be posted but does not run it, so the client is destroyed with
        // work still in the queue.
        loop.waitForPosted(2s);
    }
    rt::test::pumpFor(loop, 100ms);
    EXPECT_FALSE(rec.ended());
}

// A peer that sends the head of an answer and then nothing, until released.
struct StallingPeer {
    std::mutex mutex;
    std::condition_variable cv;
    bool released = false;

    void serve(httplib::Server& server)
    {
        server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // The head promises 1000 bytes, so the client goes on waiting for a body that does not
            // come.
            res.set_content_provider(1000, "application/octet-stream",
                                     [this](std::size_t, std::size_t, httplib::DataSink&) {
                                         std::unique_lock lock(mutex);
                                         // This wait has no time limit. The server thread stays
                                         // here until release is called, so a test has to do that
                                         // before it stops the peer.
                                         cv.wait(lock, [this] { return released; });
                                         return false;
                                     });
        });
    }
    // The flag changes under the lock so that a waiting thread cannot miss it. The lock is given
    // up before the notify, so the woken thread can take it straight away.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        cv.notify_all();
    }
};

TEST_F(HttpFixture, AStalledAnswerFailsWithATimeoutInsteadOfHangingForever)
{
    StallingPeer stalling;
    stalling.serve(peer.server());
    peer.start();
    rt::HttpClient client(loop);
    Recorder rec;
    rt::HttpRequest request = rt::HttpRequest::get(peer.url("/stall"));
    request.stallSeconds = 1;
    client.send(std::move(request), rec.callbacks());
    // The result is kept and asserted later: an ASSERT here would leave the test before the
    // stalled thread is released and the peer stopped.
    const bool ended = rt::test::pumpUntil(loop, [&] { return rec.ended(); }, 20s);
    stalling.release();
    peer.stop();  // the peer's thread may still be in `stalling`, which goes first
    ASSERT_TRUE(ended);
    ASSERT_TRUE(rec.error);
    EXPECT_EQ(rec.error->type, rt::HttpErrorType::Timeout);
}

TEST_F(HttpFixture, AnAnswerOverTheBodyLimitFailsWithTooLargeWithOrWithoutALength)
{
    const std::string body(5000, 'b');
    peer.server().Get("/sized", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    peer.server().Get("/chunked", [&](const httplib::Request&, httplib::Response& res) {
        // Sends five pieces of 1000 bytes with no length given, so the client can find out that
        // the limit is passed just by counting what arrives.
        res.set_chunked_content_provider("application/octet-stream", [&](std::size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 5; ++i)
                sink.write(body.data(), 1000);
            sink.done();
            return true;
        });
    });
    peer.start();
    struct Case {
        const char* path;
        std::uint64_t limit;
        bool fits;
    };
    // The body has 5000 bytes: a limit of 4999 is one too few, a limit of exactly 5000 fits, and 0
    // means no limit.
    const Case cases[] = {
        {"/sized", 4999, false},
        {"/chunked", 4999, false},
        {"/sized", 5000, true},
        {"/chunked", 5000, true},
        {"/chunked", 0, true},
    };
    rt::HttpClient client(loop);
    for (const auto& c : cases) {
        // Each case gets a new recorder, since an end left over from the case before would stop
        // the pumping at once.
        Recorder rec;
        rt::HttpRequest request = rt::HttpRequest::get(peer.url(c.path));
        request.maxBodyBytes = c.limit;
        client.send(std::move(request), rec.callbacks());
        ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return rec.ended(); })) << c.path << " " << c.limit;
        if (c.fits) {
            ASSERT_TRUE(rec.response) << c.path << " " << c.limit;
            EXPECT_EQ(rec.response->body.size(), body.size());
        } else {
            ASSERT_TRUE(rec.error) << c.path << " " << c.limit;
            EXPECT_EQ(rec.error->type, rt::HttpErrorType::TooLarge) << c.path;
        }
    }
}

}  // namespace
