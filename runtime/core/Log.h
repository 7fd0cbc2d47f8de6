#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The diagnostic sink: one line per call, to stderr unless a sink is set.
// Thread-safe: workers may write too. The sink is called without any lock held,
// so it may log itself (such a nested line goes to stderr) or replace the sink;
// setSink() returns once no other thread is still inside the sink it replaced.
class Log {
public:
    using Sink = std::function<void(std::string_view)>;

    static void write(std::string_view line);
    // Installs a sink (an empty one restores stderr) and returns the previous one.
    static Sink setSink(Sink sink);
};

// Captures every diagnostic line while alive (tests); restores the previous sink
// on destruction.
class LogCapture {
public:
    LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture();

    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;
    std::string text() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    Log::Sink previous_;
};

}  // namespace rt
