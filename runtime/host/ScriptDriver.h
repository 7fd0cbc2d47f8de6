#pragma once

#include "runtime/display/Geometry.h"
#include "runtime/host/HeadlessHost.h"
#include "runtime/host/Script.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace rt {

class DisplayObject;

// Walks a script (see Script.h) on a HeadlessHost: every command echoed on the
// output as "[t=1234.5 ms f=74] 12 tap UIGuidePage/mBtn", failures written to
// the log as "FILE:LINE: ..." with the screen (<script>.fail-<line>.png) and the
// display tree and probes (<script>.fail-<line>.json) in the output folder.
//
// Exit codes: 0 every line passed (the script's end, `quit 0`, or an exit of
// the application with 0 met by `exited`); N `quit N` or the application
// ended by itself with N != 0; 2 a syntax error (from load(), before any
// frame); 3 a failed expect/until, a missing or covered target, the
// application ending unexpectedly; 4 the real-time limit ran out.
//
// The application's state is read only through probes: named functions that
// return JSON, registered before load(), so the runtime knows nothing of the
// application. The driver's own probe "process" gives the process's peak
// resident size so far (`peakResidentKb`).
//
// Threads: the loop thread only.
class ScriptDriver {
public:
    static constexpr int kFailed = 3;
    static constexpr int kTimedOut = 4;
    static constexpr int kSyntax = 2;

    struct Options {
        std::filesystem::path script;
        std::optional<std::filesystem::path> out;  // default: the script's folder
        HeadlessHost::IoWait io = HeadlessHost::IoWait::Settle;
        std::chrono::milliseconds settle{2000};
        std::optional<std::chrono::milliseconds> timeout;  // real time, from run()
        std::ostream* output = nullptr;                    // the echo; default std::cout
    };
    using Probe = std::function<nlohmann::json()>;

    explicit ScriptDriver(Options options);
    ~ScriptDriver();

    void addProbe(std::string name, Probe probe);
    bool hasProbe(std::string_view name) const;
    nlohmann::json probe(std::string_view name) const;

    // Reads and parses the script. False with "FILE:LINE: ..." (or "FILE: ...")
    // in `error` when it cannot be read or has a syntax error (exit code 2).
    bool load(std::string* error);
    // Runs the loaded script on the host; returns the exit code.
    int run(HeadlessHost& host);

    // The file the script named for the next photo the application asks the
    // camera or the camera roll for; taking it clears it.
    const std::optional<std::filesystem::path>& nextPhoto() const { return nextPhoto_; }
    std::optional<std::filesystem::path> takeNextPhoto();

    // The display tree from `root` as JSON: name, type, shown, alpha, bounds
    // (stage design units, [x, y, w, h]), clip (the same, null without one),
    // text (text fields; password fields masked), children.
    static nlohmann::json treeJson(const DisplayObject& root);

private:
    struct Stop;
    void execute(const ScriptCommand& c);
    void step(const std::function<void()>& frame);
    void frames(std::size_t count);
    bool holds(const ScriptCondition& c);
    DisplayObject* find(const std::string& path, std::string* why);
    Point aim(const ScriptTarget& t, bool checkCover, const ScriptCommand& c);
    std::filesystem::path resolve(const std::string& file) const;
    void writeFailure(int line, const std::string& message);
    void checkTimeout();
    std::string where(int line) const;

    Options options_;
    std::filesystem::path out_;
    std::vector<ScriptCommand> commands_;
    std::map<std::string, Probe, std::less<>> probes_;
    std::optional<std::filesystem::path> nextPhoto_;

    HeadlessHost* host_ = nullptr;
    const ScriptCommand* current_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool appExited_ = false;
    bool exitMet_ = false;
    int appCode_ = 0;
};

}  // namespace rt
