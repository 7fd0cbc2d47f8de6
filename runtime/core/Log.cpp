#include "runtime/core/Log.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <utility>

namespace rt {

namespace {
// A sink and how many writers are inside it, so that replacing it can wait
// until nobody still runs the old one (a capture's sink dies with it).
struct SinkSlot {
    Log::Sink sink;
    int calls = 0;
};

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
std::condition_variable& sinkIdle()
{
    static std::condition_variable cv;
    return cv;
}
std::shared_ptr<SinkSlot>& currentSlot()
{
    static std::shared_ptr<SinkSlot> slot;
    return slot;
}
// The slot this thread is calling, if any.
thread_local SinkSlot* callingSlot = nullptr;

void toStderr(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}
}  // namespace

void Log::write(std::string_view line)
{
    std::shared_ptr<SinkSlot> slot;
    {
        std::lock_guard lock(sinkMutex());
        slot = currentSlot();
        if (slot && !callingSlot)
            ++slot->calls;
    }
    // The sink runs outside the lock, so it may log or swap sinks itself; a line
    // it writes while handling another goes to stderr instead of back into it.
    if (!slot || callingSlot) {
        toStderr(line);
        return;
    }
    callingSlot = slot.get();
    struct Leave {
        SinkSlot* slot;
        ~Leave()
        {
            callingSlot = nullptr;
            std::lock_guard lock(sinkMutex());
            --slot->calls;
            sinkIdle().notify_all();
        }
    } leave{slot.get()};
    slot->sink(line);
}

Log::Sink Log::setSink(Sink sink)
{
    std::shared_ptr<SinkSlot> next;
    if (sink)
        next = std::make_shared<SinkSlot>(SinkSlot{std::move(sink)});
    std::unique_lock lock(sinkMutex());
    std::shared_ptr<SinkSlot> previous = std::exchange(currentSlot(), std::move(next));
    if (!previous)
        return {};
    const int own = callingSlot == previous.get() ? 1 : 0;
    sinkIdle().wait(lock, [&] { return previous->calls == own; });
    // A sink that replaces itself is still running: hand back a copy.
    return own ? previous->sink : std::move(previous->sink);
}

LogCapture::LogCapture()
{
    previous_ = Log::setSink([this](std::string_view line) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const
{
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

std::string LogCapture::text() const
{
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& l : lines_) {
        all += l;
        all += '\n';
    }
    return all;
}

void LogCapture::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace rt
