#pragma once

#include "runtime/core/Loop.h"
#include "runtime/io/Result.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rt {

// One thread that runs jobs in the order they were pushed and hands their
// completions to the loop. stop() (also run by the destructor) finishes every job
// already pushed, then joins; completions that reach the loop after that are
// dropped, so an owner that died is never called back.
//
// Each job counts as work in flight on the loop (named `what`) from its push
// until it has run, so its completion is posted before it stops counting.
//
// Threads: push() and stop() from the loop thread; deliver() from the jobs.
class SerialWorker {
public:
    explicit SerialWorker(Loop& loop);
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    ~SerialWorker();

    void push(std::function<void()> job, std::string what = "work");
    void deliver(std::function<void()> completion);
    void stop();

    // Runs `work` (returning a Result<T>) as a job and hands its result to
    // `done` on the loop. A throw from `work` becomes an error result naming
    // `what`, with a diagnostic line, instead of ending the process.
    template <class T, class Work>
    void pushResult(std::string what, Work work, std::function<void(Result<T>)> done)
    {
        std::string name = what;
        push([this, what = std::move(what), work = std::move(work), done = std::move(done)]() mutable {
            std::shared_ptr<Result<T>> result;
            std::string why;
            if (!guardedJob(what, [&] { result = std::make_shared<Result<T>>(work()); }, why))
                result = std::make_shared<Result<T>>(IoError{what + " failed", why});
            if (done)
                deliver([done = std::move(done), result] { done(std::move(*result)); });
        }, std::move(name));
    }

private:
    static bool guardedJob(const std::string& what, const std::function<void()>& job, std::string& why);
    void run();

    Loop& loop_;
    // Read only by delivered closures on the loop thread and cleared by stop()
    // there, so a plain shared flag suffices.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex mutex_;
    std::condition_variable cv_;
    struct Job {
        std::function<void()> run;
        WorkToken token;
    };
    std::deque<Job> jobs_;
    const WorkToken* running_ = nullptr;  // worker thread only: the job that runs now
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace rt
