/*
 * Appends time-stamped phase names to a trace file that is opened on the first mark and shared by
 * all threads.
 */
#include "runtime/core/PhaseTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace rt {

namespace {

struct TraceFile {
    TraceFile()
    {
        if (const char* path = std::getenv("TOVIRA_PHASE_TRACE"); path && *path)
            file = std::fopen(path, "a");
    }
    ~TraceFile()
    {
        if (file)
            std::fclose(file);
    }
    std::mutex mutex;
    std::FILE* file = nullptr;
};

TraceFile& traceFile()
{
    static TraceFile trace;
    return trace;
}

}  // namespace

void PhaseTrace::mark(std::string_view phase)
{
    TraceFile& trace = traceFile();
    if (!trace.file)
        return;
    // The time is taken before the lock, so waiting for another thread does not shift it.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard lock(trace.mutex);
    // The view need not end in a null, so its length is passed as the precision.
    std::fprintf(trace.file, "%.3f %.*s\n", ms, static_cast<int>(phase.size()), phase.data());
    std::fflush(trace.file);
}

}  // namespace rt
