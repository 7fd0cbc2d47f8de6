#include "runtime/io/SerialWorker.h"

#include "runtime/core/Guarded.h"
#include "runtime/core/Loop.h"

namespace rt {

SerialWorker::SerialWorker(Loop& loop) : loop_(loop), thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() { stop(); }

void SerialWorker::push(std::function<void()> job, std::string what)
{
    WorkToken token = loop_.beginWork(std::move(what));
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(job), std::move(token)});
    }
    cv_.notify_one();
}

void SerialWorker::deliver(std::function<void()> completion)
{
    auto work = [alive = alive_, completion = std::move(completion)] {
        if (*alive)
            completion();
    };
    if (running_)
        loop_.post(std::move(work), *running_);
    else
        loop_.post(std::move(work));
}

void SerialWorker::stop()
{
    if (!thread_.joinable())
        return;
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void SerialWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;  // stopping, and everything pushed has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A bare job has nobody to report to; the thread must still go on.
        running_ = &job.token;
        runGuarded("worker: a job", job.run);
        running_ = nullptr;
        // Released only now, so that what the job delivered is already posted.
        job.token.release();
    }
}

bool SerialWorker::guardedJob(const std::string& what, const std::function<void()>& job, std::string& why)
{
    return runGuarded("worker: " + what, job, &why);
}

}  // namespace rt
