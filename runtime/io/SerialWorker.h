#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rt {

class Loop;

// One thread that runs jobs in the order they were pushed and hands their
// completions to the loop. stop() (also run by the destructor) finishes every job
// already pushed, then joins; completions that reach the loop after that are
// dropped, so an owner that died is never called back.
//
// Threads: push() and stop() from the loop thread; deliver() from the jobs.
class SerialWorker {
public:
    explicit SerialWorker(Loop& loop);
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    ~SerialWorker();

    void push(std::function<void()> job);
    void deliver(std::function<void()> completion);
    void stop();

private:
    void run();

    Loop& loop_;
    // Read only by delivered closures on the loop thread and cleared by stop()
    // there, so a plain shared flag suffices.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace rt
