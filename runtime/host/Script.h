#pragma once

#include "runtime/io/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The language of a scripted headless run, parsed in full before the first
// frame so that a typo never surfaces halfway through a run.
//
// One command per line (UTF-8); blanks split tokens; "..." quotes a text, with
// \" and \\ inside; `#` at the start of a token starts a comment, except the
// colour after `is` (`pixel 10 20 is #FAD8E9`).
//
// TARGET: `PATH [+DX,DY]` (the centre of the object's stage bounds plus an
// offset) or `at X Y`, in design units.
// COND: `shown PATH` | `gone PATH` | `text "S"` | `notext "S"` |
// `PROBE.F[.G...] OP V` (OP one of == != < > <= >=, V a JSON literal; a quoted
// V is a string) | `pixel X Y is #RRGGBB [tol N]` | `exited [CODE]`.
struct ScriptTarget {
    std::optional<std::string> path;  // unset: the point itself (`at X Y`)
    double x = 0;                     // the offset from the path's centre, or the point
    double y = 0;
};

struct ScriptCondition {
    enum class Kind { Shown, Gone, Text, NoText, Probe, Pixel, Exited };
    Kind kind = Kind::Shown;
    std::string text;                 // the path, the text or the probe's name
    std::vector<std::string> fields;  // the probe's field path
    std::string op;
    nlohmann::json value;
    double x = 0;
    double y = 0;
    std::uint32_t rgb = 0;
    int tolerance = 8;
    std::optional<int> code;  // exited
};

struct ScriptCommand {
    enum class Kind {
        Wait, Frames, Until, Expect, Tap, Press, Move, Release, Drag, Pinch, Rotate, Key, Type, Activate,
        Deactivate, Photo, Io, Screenshot, DumpTree, DumpProbe, Log, Quit
    };
    Kind kind = Kind::Log;
    int line = 0;
    std::string source;  // the command as written, without its comment
    double number = 0;   // wait: ms; frames/drag: count; pinch: scale; rotate: degrees; until: within ms
    int code = 0;        // quit; key: the stage's key code
    std::string text;    // a file, a text, an I/O mode, a probe's name
    std::optional<std::string> path;  // dump tree's PATH
    ScriptTarget target;
    double dx = 0;  // drag
    double dy = 0;
    ScriptCondition condition;
};

struct ScriptSyntaxError {
    int line = 0;
    std::string message;
};

// `isProbe` says which probe names a condition or a dump may use.
Result<std::vector<ScriptCommand>, ScriptSyntaxError> parseScript(
    std::string_view text, const std::function<bool(std::string_view)>& isProbe);

// Compares a probe's value with a script's literal: == and != on any JSON,
// the orderings on two numbers or two texts only (false otherwise).
bool compareJson(const nlohmann::json& actual, std::string_view op, const nlohmann::json& expected);

}  // namespace rt
