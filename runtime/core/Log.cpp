#include "runtime/core/Log.h"

#include <cstdio>
#include <utility>

namespace rt {

namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
Log::Sink& currentSink()
{
    static Log::Sink sink;
    return sink;
}
}  // namespace

void Log::write(std::string_view line)
{
    std::lock_guard lock(sinkMutex());
    if (auto& sink = currentSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

Log::Sink Log::setSink(Sink sink)
{
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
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
