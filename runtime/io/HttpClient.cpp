/*
 * Runs HTTP transfers on one worker thread that drives a libcurl multi handle, and reports to
 * callbacks on the loop thread. send() wraps each request in a shared state and queues it; the
 * worker starts it, collects the body and posts progress and the final result back to the loop.
 * The handle, the worker and the posted closures share that state, whose fields are split by the
 * thread that may touch them. close() only sets a flag and wakes the worker, which then frees the
 * libcurl side itself.
 */
#include "runtime/io/HttpClient.h"

#include "runtime/core/Loop.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace rt {

namespace detail {

// Libcurl holds raw pointers into this object (the request body, the error buffer and the object
// itself), so it must stay alive and in place until Worker::release() has freed the easy handle.
struct HttpTransferState {
    // Set by close() on the loop thread, read by the worker too.
    std::atomic<bool> closed{false};
    // Loop thread only.
    bool finished = false;
    // Shared so that a callback that closes its own transfer (or drops the
    // object that owns it) is not destroyed while it runs.
    std::shared_ptr<HttpCallbacks> callbacks;
    std::function<void()> wake;  // asks the worker to notice a close()
    // In flight on the loop from send until the last callback is posted or close().
    WorkToken token;

    // Worker thread only.
    HttpRequest request;
    CURL* easy = nullptr;
    // Libcurl does not copy this list, so it is freed only after the easy handle.
    curl_slist* headers = nullptr;
    std::vector<std::uint8_t> body;
    bool tooLarge = false;     // the body went over request.maxBodyBytes
    bool outOfMemory = false;  // the body could not grow
    // Lets the static onProgress() get back to its Worker.
    void* worker = nullptr;
    // Both start at a value no real count has, so the first report gets through even when it is 0
    // of 0.
    std::uint64_t lastLoaded = ~std::uint64_t{0};
    std::uint64_t lastTotal = ~std::uint64_t{0};
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace detail

using detail::HttpTransferState;

void HttpTransfer::close()
{
    if (!state_ || state_->closed)
        return;
    state_->closed = true;
    // Drops what the callbacks captured right away; a callback that is running now is kept alive
    // by the local copy in post().
    state_->callbacks.reset();
    state_->token.release();
    if (state_->wake)
        state_->wake();
}

bool HttpTransfer::active() const
{
    // `finished` is set just before the last callback runs, so this is already false inside
    // onComplete and onError.
    return state_ && !state_->closed && !state_->finished;
}

namespace {

// Asked only after finish() has ruled out an oversized body and lack of memory. Both can surface
// as CURLE_WRITE_ERROR, because onData() stops the transfer by returning 0, and would otherwise be
// reported as Transfer.
HttpErrorType errorType(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpErrorType::Resolve;
    case CURLE_COULDNT_CONNECT:
        return HttpErrorType::Connect;
    // The low-speed limits set in start() end a stalled transfer with this code.
    case CURLE_OPERATION_TIMEDOUT:
        return HttpErrorType::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpErrorType::Tls;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WRITE_ERROR:
        return HttpErrorType::Transfer;
    default:
        return HttpErrorType::Other;
    }
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

struct HttpClient::Worker {
    explicit Worker(Loop& l) : loop(l)
    {
        // A function static, so the global set-up runs once however many clients are made, and
        // before the first multi handle.
        static CurlGlobal global;
        multi = curl_multi_init();
        thread = std::thread([this] { run(); });
    }

    // The order matters. Clearing `alive` silences closures already posted to the loop, and the
    // join ends the worker's use of `active` and `multi`, so this thread may then free them. The
    // multi handle goes last because release() still needs it. This runs on the loop thread, the
    // only one that may touch `alive`.
    ~Worker()
    {
        *alive = false;
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        // Abandoned transfers are no longer in flight, whoever still holds a handle.
        for (auto& s : active) {
            release(*s);
            s->token.release();
        }
        for (auto& s : incoming)
            s->token.release();
        curl_multi_cleanup(multi);
    }

    void submit(std::shared_ptr<HttpTransferState> state)
    {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(state));
        }
        // Callable from another thread, and not lost if the worker is not polling yet: the next
        // poll then returns at once.
        curl_multi_wakeup(multi);
    }

    void wake() { curl_multi_wakeup(multi); }

    void run()
    {
        for (;;) {
            std::deque<std::shared_ptr<HttpTransferState>> fresh;
            {
                std::lock_guard lock(mutex);
                // Whatever is still in `incoming` stays there for the destructor, which releases
                // its tokens.
                if (stopping)
                    return;
                // Taking the whole queue keeps the lock short; start() runs without it, so
                // submit() does not wait for libcurl.
                fresh.swap(incoming);
            }
            for (auto& s : fresh)
                start(std::move(s));
            // Before the perform, so a closed transfer does no further network work.
            dropClosed();

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                // finish() removes the easy handle, which invalidates `msg`, so both values are
                // read out and passed by value.
                if (msg->msg == CURLMSG_DONE)
                    finish(msg->easy_handle, msg->data.result);
            }
            // Sleeps until a socket is ready, a libcurl timer is due, a wakeup comes or a second
            // has passed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }

    void start(std::shared_ptr<HttpTransferState> s)
    {
        // Closed while still queued: there is nothing to free yet, and no callback is due.
        if (s->closed)
            return;
        CURL* e = curl_easy_init();
        if (!e) {
            fail(s, HttpError{HttpErrorType::Other, "cannot make a transfer"});
            return;
        }
        s->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, s->request.url.c_str());
        // finish() reads this pointer back to tell which transfer ended.
        curl_easy_setopt(e, CURLOPT_PRIVATE, s.get());
        // Keeps libcurl from using signals, which do not suit a program with several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s->errorBuffer);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Without this limit on redirects, a server could send the transfer on to another
        // protocol.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, s.get());
        // Libcurl calls the progress function only when this is 0.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Worker::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, s.get());
        // A 0 here or in the next option would switch the stall check off, so both are raised to
        // at least 1.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, s->request.stallBytesPerSecond));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, s->request.stallSeconds));
        if (s->request.maxBodyBytes > 0)  // refused at once when the peer announces a bigger body
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s->request.maxBodyBytes));
        s->worker = this;
        if (s->request.method == HttpMethod::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // Libcurl keeps the pointer without copying, so request.body must not change while the
            // transfer runs. The explicit size lets the body contain zero bytes.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, s->request.body.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s->request.body.size()));
            const std::string type = "Content-Type: " + s->request.contentType;
            // The list copies the string, so the local may go away.
            s->headers = curl_slist_append(s->headers, type.c_str());
            // Send the body at once instead of waiting for a "100 Continue".
            s->headers = curl_slist_append(s->headers, "Expect:");
        }
        for (const auto& [name, value] : s->request.headers) {
            const std::string line = name + ": " + value;
            s->headers = curl_slist_append(s->headers, line.c_str());
        }
        if (s->headers)
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, s->headers);
        curl_multi_add_handle(multi, e);
        // Adding to `active` after the multi handle is fine: the callbacks that look it up there
        // run only from a later perform.
        active.push_back(std::move(s));
    }

    static size_t onData(char* data, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<HttpTransferState*>(user);
        if (s->closed)
            return 0;  // aborts the transfer
        const std::size_t n = size * count;
        const std::uint64_t limit = s->request.maxBodyBytes;
        // With a limit of 1000 and 900 bytes held, 100 more are accepted, while 200 would make
        // 1100 and stop the transfer before anything is added.
        if (limit > 0 && s->body.size() + n > limit) {
            s->tooLarge = true;  // a body without a length (or a wrong one) that runs over
            return 0;
        }
        try {
            s->body.insert(s->body.end(), data, data + n);
        } catch (const std::bad_alloc&) {
            s->outOfMemory = true;  // must not unwind through libcurl
            return 0;
        }
        return n;
    }

    static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t)
    {
        auto* s = static_cast<HttpTransferState*>(user);
        auto* w = static_cast<Worker*>(s->worker);
        if (s->closed)
            return 1;
        const auto loaded = static_cast<std::uint64_t>(dlNow);
        const auto total = static_cast<std::uint64_t>(dlTotal);
        // Libcurl calls this often even when nothing has moved; repeats would only flood the loop.
        if (loaded == s->lastLoaded && total == s->lastTotal)
            return 0;
        s->lastLoaded = loaded;
        s->lastTotal = total;
        w->post(w->find(s), [loaded, total](HttpCallbacks& cb) {
            if (cb.onProgress)
                cb.onProgress(loaded, total);
        });
        return 0;
    }

    std::shared_ptr<HttpTransferState> find(HttpTransferState* raw)
    {
        for (auto& s : active)
            if (s.get() == raw)
                return s;
        return nullptr;
    }

    // Queues `f` for the loop thread. The checks run there, as do close() and the destructor, so
    // no callback can slip in after either. `last` marks the call that ends the transfer.
    template <class F>
    void post(std::shared_ptr<HttpTransferState> s, F f, bool last = false)
    {
        if (!s)
            return;
        // Taken before `s` is moved into the closure. With `last` set, the callers still hold
        // their own pointer, so the reference stays good even if the loop has already run and
        // dropped the closure.
        const HttpTransferState& state = *s;
        loop.post([alive = alive, s = std::move(s), f = std::move(f), last] {
            if (!*alive || s->closed || s->finished)
                return;
            std::shared_ptr<HttpCallbacks> callbacks = s->callbacks;
            if (last) {
                // The transfer ends here: its callbacks (and what they
                // captured) go away once the last one has run.
                s->finished = true;
                s->callbacks.reset();
            }
            if (callbacks)
                f(*callbacks);
        }, state.token);
        if (last)
            state.token.release();
    }

    void fail(const std::shared_ptr<HttpTransferState>& s, HttpError error)
    {
        post(s, [error = std::move(error)](HttpCallbacks& cb) {
            if (cb.onError)
                cb.onError(error);
        }, true);
    }

    void finish(CURL* e, CURLcode code)
    {
        HttpTransferState* raw = nullptr;
        curl_easy_getinfo(e, CURLINFO_PRIVATE, &raw);
        // An owning copy, so the state outlives its removal from `active` at the end.
        auto s = find(raw);
        if (!s)
            return;
        if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            // Shared, so copying the posted closure copies a pointer and not the body.
            auto response = std::make_shared<HttpResponse>();
            response->status = static_cast<int>(status);
            response->body = std::move(s->body);
            post(s, [response](HttpCallbacks& cb) {
                if (cb.onComplete)
                    cb.onComplete(*response);
            }, true);
        } else if (s->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            s->body.clear();
            fail(s, HttpError{HttpErrorType::TooLarge, "the answer is larger than " +
                                                           std::to_string(s->request.maxBodyBytes) + " bytes"});
        } else if (s->outOfMemory) {
            s->body.clear();
            fail(s, HttpError{HttpErrorType::Other, "out of memory for the answer"});
        } else {
            std::string message = curl_easy_strerror(code);
            if (s->errorBuffer[0])
                message += std::string(": ") + s->errorBuffer;
            fail(s, HttpError{errorType(code), std::move(message)});
        }
        remove(s);
    }

    void dropClosed()
    {
        // Collected first, because remove() erases from `active` and would upset a loop over it.
        std::vector<std::shared_ptr<HttpTransferState>> closed;
        for (auto& s : active)
            if (s->closed)
                closed.push_back(s);
        for (auto& s : closed)
            remove(s);
    }

    void remove(const std::shared_ptr<HttpTransferState>& s)
    {
        release(*s);
        std::erase(active, s);
    }

    // Runs on the worker thread, or in the destructor after the join. The easy handle must leave
    // the multi handle before its cleanup. Clearing the pointers makes a second call harmless.
    void release(HttpTransferState& s)
    {
        if (s.easy) {
            curl_multi_remove_handle(multi, s.easy);
            curl_easy_cleanup(s.easy);
            s.easy = nullptr;
        }
        if (s.headers) {
            curl_slist_free_all(s.headers);
            s.headers = nullptr;
        }
    }

    Loop& loop;
    CURLM* multi = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // loop thread only
    // Guards `incoming` and `stopping`, which both threads use.
    std::mutex mutex;
    std::deque<std::shared_ptr<HttpTransferState>> incoming;
    bool stopping = false;
    std::vector<std::shared_ptr<HttpTransferState>> active;  // worker thread only
    std::thread thread;
};

HttpClient::HttpClient(Loop& loop) : worker_(std::make_unique<Worker>(loop)) {}

HttpClient::~HttpClient() = default;

HttpTransfer HttpClient::send(HttpRequest request, HttpCallbacks callbacks)
{
    auto state = std::make_shared<HttpTransferState>();
    // The query may carry what a log should not: the operation is named without it.
    const std::string& url = request.url;
    // `url` refers into `request`, so the name is built before the move below. "/a?b=1" is named
    // "/a"; without a '?', find() gives npos and the whole address is used.
    state->token = worker_->loop.beginWork(std::string(request.method == HttpMethod::Post ? "POST " : "GET ")
                                           + url.substr(0, url.find('?')));
    state->request = std::move(request);
    state->callbacks = std::make_shared<HttpCallbacks>(std::move(callbacks));
    // The worker outlives no transfer handle's close(): after the client is
    // gone, close() finds `alive` cleared through the posted closures instead.
    std::weak_ptr<bool> alive = worker_->alive;
    Worker* worker = worker_.get();
    state->wake = [alive, worker] {
        if (auto a = alive.lock(); a && *a)
            worker->wake();
    };
    // Hands the state to the worker, which may start at once, so each field it reads must be set
    // by now.
    worker_->submit(state);
    return HttpTransfer(state);
}

}  // namespace rt
