/*
 * Plays a parsed script against a headless host and turns the outcome into an exit code. load()
 * checks probe names while parsing, so probes have to be added before it. run() prints each
 * command and gives it to execute(), which moves the host on through step(), where the time limit
 * and the application's exit are noticed. find() and aim() turn a target into a point on the
 * screen, and holds() tests conditions. An early end is thrown as a Stop and caught in run(),
 * which for a failure also writes a screenshot and a JSON report.
 */
#include "runtime/host/ScriptDriver.h"

#include "runtime/core/Log.h"
#include "runtime/core/PhaseTrace.h"
#include "runtime/display/DisplayObjectContainer.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/io/FileIO.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace rt {

// How a run ends before the script's end: the exit code, the message for the
// log (empty for none) and whether the failure artefacts are written.
struct ScriptDriver::Stop {
    // Is kFailed, kTimedOut, or a code passed on from the application or from "quit"; for the last
    // two no artefacts are written.
    int code = 0;
    std::string message;
    bool failure = false;
};

namespace {

using Kind = ScriptCommand::Kind;

std::string typeName(const DisplayObject& o)
{
    const char* mangled = typeid(o).name();
    int status = 0;
    // The demangled name is allocated with malloc, so it is copied and then released with free(),
    // which accepts null as well. If demangling fails, the raw name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // The class's own name, without its namespaces.
    const std::size_t colon = name.rfind("::");
    // "rt::TextField" becomes "TextField"; the 2 skips the colons.
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

nlohmann::json rectJson(const Rect& r) { return nlohmann::json::array({r.x, r.y, r.width, r.height}); }

// On the stage, itself and every ancestor visible.
bool isShown(const DisplayObject& o)
{
    // Alpha plays no part: an object with alpha 0 still counts as shown.
    if (!o.stage())
        return false;
    for (const DisplayObject* p = &o; p; p = p->parent())
        if (!p->visible())
            return false;
    return true;
}

// The text a user sees in a field: a password field by its mask.
std::string visibleText(const TextField& field)
{
    // A three-character password reads as "***", so a script's text condition and the tree dump
    // see only the mask.
    return field.displayAsPassword() ? std::string(static_cast<std::size_t>(field.length()), '*') : field.text();
}

// The part of the stage that the scroll rectangles of the object and its
// ancestors leave visible; nothing when none clips it.
std::optional<Rect> clipFrame(const DisplayObject& o)
{
    std::optional<Rect> clip;
    for (const DisplayObject* p = &o; p; p = p->parent()) {
        const auto& sr = p->scrollRect();
        if (!sr)
            continue;
        const Matrix m = p->concatenatedMatrix();
        // All four corners are mapped, since under a rotation two opposite ones would not give the
        // extent. The result is the upright box around them, which may be larger than the turned
        // rectangle.
        const Point corners[] = {m.apply({sr->x, sr->y}), m.apply({sr->right(), sr->y}),
                                 m.apply({sr->x, sr->bottom()}), m.apply({sr->right(), sr->bottom()})};
        double l = corners[0].x, t = corners[0].y, r = l, b = t;
        for (const Point& c : corners) {
            l = std::min(l, c.x);
            t = std::min(t, c.y);
            r = std::max(r, c.x);
            b = std::max(b, c.y);
        }
        Rect frame{l, t, r - l, b - t};
        if (clip) {
            const double il = std::max(clip->x, frame.x), it = std::max(clip->y, frame.y);
            const double ir = std::min(clip->right(), frame.right()), ib = std::min(clip->bottom(), frame.bottom());
            // Frames that do not meet give an empty size rather than a negative one: 0 to 100
            // against 150 to 200 has left edge 150, right edge 100 and so width 0.
            frame = Rect{il, it, std::max(0.0, ir - il), std::max(0.0, ib - it)};
        }
        clip = frame;
    }
    return clip;
}

// Every descendant named `name`, depth first, topmost child first; stops once
// `want` + 1 are found.
void collect(const DisplayObject& from, const std::string& name, std::size_t want,
             std::vector<DisplayObject*>& found)
{
    const auto* c = dynamic_cast<const DisplayObjectContainer*>(&from);
    if (!c)
        return;
    // For "row[2]" want is 2, and the walk ends with three hits, of which the caller takes
    // found[2]. The list is shared by the whole recursion, so the size test stops the outer loops
    // too. A child is added before its own descendants.
    for (int i = c->numChildren() - 1; i >= 0 && found.size() <= want; --i) {
        DisplayObject* child = c->childAt(i);
        if (child->name() == name)
            found.push_back(child);
        collect(*child, name, want, found);
    }
}

void eachShownText(const DisplayObject& o, const std::function<void(const TextField&)>& f)
{
    // Returning here skips the whole subtree, so starting at the stage no field under a hidden
    // ancestor is reached.
    if (!o.visible())
        return;
    if (const auto* field = dynamic_cast<const TextField*>(&o))
        f(*field);
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o))
        for (int i = 0; i < c->numChildren(); ++i)
            eachShownText(*c->childAt(i), f);
}

// The name a user of the script knows the object by: its own, or that of the
// nearest named ancestor.
std::string describe(const DisplayObject* o)
{
    // A hit on an unnamed text field inside "menu" reads "menu (a TextField in it)".
    for (const DisplayObject* p = o; p; p = p->parent())
        if (!p->name().empty())
            return p->name() + (p == o ? "" : " (a " + typeName(*o) + " in it)");
    return o ? "a " + typeName(*o) : "nothing";
}

std::string format(const char* pattern, double value)
{
    // The pattern must take exactly one double. snprintf cuts a longer result to the buffer
    // instead of writing past it.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string formatMs(double ms) { return format("%.1f", ms); }

Status writeText(const std::filesystem::path& file, const std::string& text)
{
    return FileIO::writeNow(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The process's peak resident size so far (VmHWM), in kB; null where the system does not say.
nlohmann::json processProbe()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The 6 steps over "VmHWM:"; strtoll then skips the blanks and stops before the unit, so
    // "VmHWM:  5120 kB" gives 5120.
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return {{"peakResidentKb", std::strtoll(line.c_str() + 6, nullptr, 10)}};
    return {{"peakResidentKb", nullptr}};
}

}  // namespace

ScriptDriver::ScriptDriver(Options options) : options_(std::move(options))
{
    // Output goes next to the script unless a folder is given. A bare file name has an empty
    // parent path, which becomes the current folder.
    out_ = options_.out ? *options_.out : options_.script.parent_path();
    if (out_.empty())
        out_ = ".";
    addProbe("process", &processProbe);
}

ScriptDriver::~ScriptDriver() = default;

// A second probe with the same name replaces the first, including the built-in "process".
void ScriptDriver::addProbe(std::string name, Probe probe) { probes_[std::move(name)] = std::move(probe); }

bool ScriptDriver::hasProbe(std::string_view name) const { return probes_.find(name) != probes_.end(); }

nlohmann::json ScriptDriver::probe(std::string_view name) const
{
    const auto it = probes_.find(name);
    if (it == probes_.end())
        return nullptr;
    try {
        // A std::exception from a probe becomes a value, so one failing probe neither ends the run
        // nor keeps the others out of the failure report.
        return it->second();
    } catch (const std::exception& e) {
        return {{"error", e.what()}};
    }
}

std::optional<std::filesystem::path> ScriptDriver::takeNextPhoto()
{
    // Hands the path out once; a second call without another "photo" command gets nothing.
    return std::exchange(nextPhoto_, std::nullopt);
}

bool ScriptDriver::load(std::string* error)
{
    auto bytes = FileIO::readNow(options_.script);
    if (!bytes) {
        if (error)
            *error = options_.script.string() + ": " + bytes.error().message + " (" + bytes.error().details + ")";
        return false;
    }
    const std::string text(bytes.value().begin(), bytes.value().end());
    // The names are checked against the probes known at this moment, so one added later is refused
    // in the script as unknown.
    auto parsed = parseScript(text, [this](std::string_view name) { return hasProbe(name); });
    if (!parsed) {
        if (error)
            *error = where(parsed.error().line) + ": " + parsed.error().message;
        return false;
    }
    // Reached only when the whole script parsed; a failed load leaves the earlier commands in
    // place.
    commands_ = std::move(parsed).value();
    return true;
}

std::string ScriptDriver::where(int line) const { return options_.script.string() + ":" + std::to_string(line); }

std::filesystem::path ScriptDriver::resolve(const std::string& file) const
{
    const std::filesystem::path p(file);
    return p.is_absolute() ? p : out_ / p;
}

int ScriptDriver::run(HeadlessHost& host)
{
    // Set for the length of the run only; step(), find(), holds() and aim() use it without testing
    // it.
    host_ = &host;
    std::ostream& out = options_.output ? *options_.output : std::cout;
    host.setIoWait(options_.io, options_.settle);
    std::error_code ec;
    // An error is not reported here; it shows when a file is written to the folder.
    std::filesystem::create_directories(out_, ec);

    // A frame that never returns cannot notice the limit: a watchdog ends the
    // process then, a little after the limit (the settle wait included).
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    std::thread watchdog;
    const auto start = std::chrono::steady_clock::now();
    // The largest time point stands for no limit, so checkTimeout() needs no special case.
    deadline_ = std::chrono::steady_clock::time_point::max();
    if (options_.timeout) {
        deadline_ = start + *options_.timeout;
        // With a limit of 60 s and a settle wait of 2 s this is 67 s after the start. The margin
        // lets step() notice the limit first and end the run with a report.
        const auto hard = deadline_ + options_.settle + std::chrono::seconds(5);
        const std::string message = options_.script.string() + ": timed out after "
                                    + format("%g", options_.timeout->count() / 1000.0) + " s of real time";
        watchdog = std::thread([&, hard, message] {
            std::unique_lock lock(mutex);
            // Returns the predicate's value, so false means the hard limit passed with the run
            // unfinished. The predicate is tested before waiting, so a run that ended earlier is
            // not missed.
            if (!cv.wait_until(lock, hard, [&] { return finished; })) {
                std::fprintf(stderr, "%s (a frame did not return)\n", message.c_str());
                // _Exit runs no destructors and need not flush the C streams, so the log printed
                // so far is pushed out by hand.
                std::fflush(stdout);
                std::_Exit(kTimedOut);
            }
        });
    }

    int code = 0;
    try {
        for (const ScriptCommand& c : commands_) {
            // step(), checkTimeout() and writeFailure() take the line and the source for their
            // messages from here.
            current_ = &c;
            // Printed and flushed before the command runs, so if a frame hangs, the last line of
            // the log names the command to blame.
            out << "[t=" << formatMs(host.loop().now()) << " ms f=" << host.frameCount() << "] " << c.line << ' '
                << c.source << std::endl;
            checkTimeout();
            const bool waitsForExit = (c.kind == Kind::Until || c.kind == Kind::Expect)
                                      && c.condition.kind == ScriptCondition::Kind::Exited;
            // Once the application has exited, the script must acknowledge it with "until exited"
            // or "expect exited" before any other command, even "quit". After that, commands that
            // need no further frame may follow.
            if (appExited_ && !exitMet_ && !waitsForExit) {
                // A non-zero code is passed on as the result of the run, without artefacts. An
                // exit with 0 could be mistaken for success, so it is reported as a failure.
                if (appCode_ != 0)
                    throw Stop{appCode_, where(c.line) + ": the application exited with code "
                                             + std::to_string(appCode_), false};
                throw Stop{kFailed, where(c.line) + ": " + c.source + ": the application ended unexpectedly (exit code 0)",
                           true};
            }
            execute(c);
            if (c.kind == Kind::Log)
                out << c.text << std::endl;
        }
        current_ = nullptr;
        // The last command may itself have ended the application, which the test in the loop no
        // longer sees. An exit with 3 that was expected makes the run return 3 as well; with no
        // exit the result is 0.
        if (appExited_ && !exitMet_) {
            code = appCode_ != 0 ? appCode_ : kFailed;
            if (appCode_ == 0)
                Log::write(options_.script.string() + ": the application ended unexpectedly (exit code 0)");
        } else {
            code = appExited_ ? appCode_ : 0;
        }
    } catch (const Stop& stop) {
        if (!stop.message.empty())
            Log::write(stop.message);
        // The watchdog is still running here, so a screenshot or a probe that hangs is ended too.
        if (stop.failure)
            writeFailure(current_ ? current_->line : 0, stop.message);
        code = stop.code;
    }
    out.flush();
    // The thread uses the local mutex, condition variable and flag by reference, so it must be
    // joined before they go out of scope. Without a time limit it was never started.
    if (watchdog.joinable()) {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        cv.notify_all();
        watchdog.join();
    }
    host_ = nullptr;
    return code;
}

void ScriptDriver::checkTimeout()
{
    if (std::chrono::steady_clock::now() < deadline_)
        return;
    const int line = current_ ? current_->line : 0;
    // Reached only with a limit set, since the deadline is otherwise the largest time point; so
    // the timeout has a value here.
    throw Stop{kTimedOut,
               where(line) + ": timed out after " + format("%g", options_.timeout->count() / 1000.0)
                   + " s of real time (--timeout)",
               true};
}

void ScriptDriver::step(const std::function<void()>& frame)
{
    const ScriptCommand& c = *current_;
    // Input to an ended application is a failure. A tap whose press makes the application exit
    // therefore fails at its release.
    if (appExited_)
        throw Stop{kFailed, where(c.line) + ": " + c.source + ": the application has ended", true};
    checkTimeout();
    frame();
    // The exit is recorded before the second time check, so it is not lost when that check throws.
    if (host_->loop().exitRequested()) {
        appExited_ = true;
        appCode_ = host_->loop().exitCode();
    }
    checkTimeout();
}

void ScriptDriver::frames(std::size_t count)
{
    // Stops quietly when the application exits, where step() would throw; run() judges the exit at
    // the next command or at the end of the script.
    for (std::size_t i = 0; i < count && !appExited_; ++i)
        step([this] { host_->frame(); });
}

DisplayObject* ScriptDriver::find(const std::string& path, std::string* why)
{
    DisplayObject* at = &host_->stage();
    std::string sofar;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash - start);
        std::size_t index = 0;
        // "row[2]" is split into the name "row" and the index 2, the third match. Without brackets
        // the index is 0, the first match.
        if (const std::size_t open = segment.find('['); open != std::string::npos && segment.back() == ']') {
            const std::string number = segment.substr(open + 1, segment.size() - open - 2);
            index = static_cast<std::size_t>(std::strtoul(number.c_str(), nullptr, 10));
            segment.resize(open);
        }
        std::vector<DisplayObject*> found;
        // Searches at any depth below the current object, so a path may leave out the levels in
        // between.
        collect(*at, segment, index, found);
        if (found.size() <= index) {
            if (why) {
                *why = "no " + segment + (index ? "[" + std::to_string(index) + "]" : "")
                       + (sofar.empty() ? " on the stage" : " in " + sofar);
                if (index && !found.empty())
                    *why += " (" + std::to_string(found.size()) + " found)";
            }
            return nullptr;
        }
        at = found[index];
        // The part of the path found so far, which a later miss names in its message: "no row in
        // menu/list".
        sofar = path.substr(0, slash);
        if (slash == std::string::npos)
            return at;
        start = slash + 1;
    }
}

bool ScriptDriver::holds(const ScriptCondition& c)
{
    using CK = ScriptCondition::Kind;
    switch (c.kind) {
    case CK::Shown:
    case CK::Gone: {
        DisplayObject* o = find(c.text, nullptr);
        const bool shown = o && isShown(*o);
        // "gone" also holds for an object that does not exist or that is off the stage.
        return c.kind == CK::Shown ? shown : !shown;
    }
    case CK::Text:
    case CK::NoText: {
        bool seen = false;
        eachShownText(host_->stage(), [&](const TextField& field) {
            // One field that contains the text is enough; it need not match the whole field.
            seen = seen || visibleText(field).find(c.text) != std::string::npos;
        });
        return c.kind == CK::Text ? seen : !seen;
    }
    case CK::Probe: {
        nlohmann::json value = probe(c.text);
        for (const std::string& field : c.fields) {
            // Goes one level down for each field: by key in an object, by position in an array, so
            // "items.2" reads the third element. The child is copied out before it replaces the
            // value that owns it. A missing field ends as null, for which "!=" against any other
            // value holds.
            if (value.is_object() && value.contains(field)) {
                value = nlohmann::json(value[field]);
            } else if (value.is_array() && !field.empty()
                       && field.find_first_not_of("0123456789") == std::string::npos
                       && std::stoul(field) < value.size()) {
                value = nlohmann::json(value[std::stoul(field)]);
            } else {
                value = nullptr;
                break;
            }
        }
        return compareJson(value, c.op, c.value);
    }
    case CK::Pixel: {
        const Stage& s = host_->stage();
        const Image image = host_->screenshot();
        // Design units become pixels by adding the stage's offset and then scaling: x 20 with
        // offset 10 and scale 1.5 is pixel 45. floor() keeps a point just left of the image
        // negative, where a plain cast would give 0.
        const int px = static_cast<int>(std::floor((c.x + s.offsetX()) * s.scale()));
        const int py = static_cast<int>(std::floor((c.y + s.offsetY()) * s.scale()));
        if (px < 0 || py < 0 || px >= image.width || py >= image.height)
            return false;
        const std::uint8_t* p = image.pixel(px, py);
        const int want[] = {static_cast<int>(c.rgb >> 16 & 0xFF), static_cast<int>(c.rgb >> 8 & 0xFF),
                            static_cast<int>(c.rgb & 0xFF)};
        // The tolerance applies to red, green and blue separately; alpha is not compared. With the
        // default 8 a wanted 100 accepts 92 to 108.
        for (int i = 0; i < 3; ++i)
            if (std::abs(static_cast<int>(p[i]) - want[i]) > c.tolerance)
                return false;
        return true;
    }
    case CK::Exited:
        return appExited_ && (!c.code || *c.code == appCode_);
    }
    return false;
}

Point ScriptDriver::aim(const ScriptTarget& t, bool checkCover, const ScriptCommand& c)
{
    // For "at X Y" this is already the point, and the checks below are skipped; for a path x and y
    // are the offset.
    Point p{t.x, t.y};
    if (t.path) {
        std::string why;
        DisplayObject* o = find(*t.path, &why);
        if (!o)
            throw Stop{kFailed, where(c.line) + ": " + c.source + ": " + why, true};
        if (!isShown(*o))
            throw Stop{kFailed, where(c.line) + ": " + c.source + ": " + *t.path + " is not shown", true};
        const Rect b = o->getBounds(nullptr);
        // Bounds from 100 with width 40 and an offset of 5 give x = 125.
        p = Point{b.x + b.width / 2 + t.x, b.y + b.height / 2 + t.y};
        if (checkCover) {
            // Tested at the point after the offset, in design units, so an offset that leaves the
            // object fails too.
            DisplayObject* hit = host_->stage().targetAt(p);
            const auto* container = dynamic_cast<const DisplayObjectContainer*>(o);
            // A shape or a bitmap is never a target itself: its parent takes its taps.
            const bool reaches = hit == o || (container && container->contains(hit))
                                 || (!container && hit == o->parent());
            if (!reaches) {
                const std::string what = hit == &host_->stage() ? "nothing takes a tap there"
                                                                 : "covered by " + describe(hit);
                throw Stop{kFailed, where(c.line) + ": " + c.source + ": " + what, true};
            }
        }
    }
    const Stage& s = host_->stage();
    // The host takes screen pixels, so the design point is shifted and scaled as for a pixel
    // condition.
    return Point{(p.x + s.offsetX()) * s.scale(), (p.y + s.offsetY()) * s.scale()};
}

void ScriptDriver::execute(const ScriptCommand& c)
{
    HeadlessHost& h = *host_;
    // Does not return: it throws, so the code after a call may rely on the tested condition.
    const auto fail = [&](const std::string& what) { throw Stop{kFailed, where(c.line) + ": " + c.source + ": " + what, true}; };
    switch (c.kind) {
    case Kind::Wait:
        // Rounds up to whole frames: 100 ms is 6 frames and 20 ms is 2. The 1e-9 keeps a quotient
        // that rounding left just above a whole number from costing an extra frame.
        frames(static_cast<std::size_t>(std::ceil(c.number / Host::kFrameMs - 1e-9)));
        break;
    case Kind::Frames:
        frames(static_cast<std::size_t>(c.number));
        break;
    case Kind::Expect:
        if (!holds(c.condition))
            fail("does not hold");
        // Tells run() that the exit was foreseen, so later commands are allowed and the
        // application's code becomes the result.
        if (c.condition.kind == ScriptCondition::Kind::Exited)
            exitMet_ = true;
        break;
    case Kind::Until: {
        const auto started = std::chrono::steady_clock::now();
        const double startMs = h.loop().now();
        const auto limit = static_cast<std::size_t>(std::ceil(c.number / Host::kFrameMs - 1e-9));
        std::size_t ran = 0;
        // The condition is tested before the first frame and again after the last, so one that
        // already holds costs no frame and "within 0" tests it once.
        while (!holds(c.condition)) {
            // An exit with an error code during a wait for something else ends the run with that
            // code. Any other exit that does not meet the condition, such as a wrong exit code, is
            // a failure.
            if (appExited_ && c.condition.kind != ScriptCondition::Kind::Exited && appCode_ != 0)
                throw Stop{appCode_, where(c.line) + ": the application exited with code " + std::to_string(appCode_),
                           false};
            if (appExited_)
                fail("not met: the application ended (exit code " + std::to_string(appCode_) + ")");
            if (ran >= limit) {
                const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                fail("not met after " + format("%.0f", h.loop().now() - startMs) + " ms virtual ("
                     + std::to_string(ran) + " frames, " + format("%.1f", real) + " s real)");
            }
            step([&h] { h.frame(); });
            ++ran;
        }
        if (c.condition.kind == ScriptCondition::Kind::Exited)
            exitMet_ = true;
        break;
    }
    case Kind::Tap: {
        // Worked out once, so the release lands where the press did even if the object moves or
        // vanishes in between.
        const Point p = aim(c.target, true, c);
        step([&] { h.press(p.x, p.y); });
        step([&] { h.release(p.x, p.y); });
        break;
    }
    case Kind::Press: {
        const Point p = aim(c.target, true, c);
        step([&] { h.press(p.x, p.y); });
        break;
    }
    case Kind::Move: {
        // Moves and releases skip the cover test, since a pointer that is already down may pass
        // over other objects.
        const Point p = aim(c.target, false, c);
        step([&] { h.move(p.x, p.y); });
        break;
    }
    case Kind::Release: {
        const Point p = aim(c.target, false, c);
        step([&] { h.release(p.x, p.y); });
        break;
    }
    case Kind::Drag: {
        const Point from = aim(c.target, true, c);
        const double scale = h.stage().scale();
        const int moves = static_cast<int>(c.number);
        step([&] { h.press(from.x, from.y); });
        for (int i = 1; i <= moves; ++i) {
            // The start is in pixels but DX and DY are in design units, hence the scale. Four
            // moves by 100 at scale 2 go to 50, 100, 150 and 200 pixels from the start, and the
            // release repeats the last point.
            const double f = static_cast<double>(i) / moves;
            step([&] { h.move(from.x + c.dx * scale * f, from.y + c.dy * scale * f); });
        }
        step([&] { h.release(from.x + c.dx * scale, from.y + c.dy * scale); });
        break;
    }
    case Kind::Pinch: {
        const Point p = aim(c.target, false, c);
        step([&] { h.pinch(c.number, p.x, p.y); });
        break;
    }
    case Kind::Rotate: {
        const Point p = aim(c.target, false, c);
        step([&] { h.rotate(c.number, p.x, p.y); });
        break;
    }
    case Kind::Key:
        step([&] { h.key(c.code); });
        break;
    case Kind::Type:
        step([&] { h.type(c.text); });
        break;
    case Kind::Activate:
        step([&] { h.activate(); });
        break;
    case Kind::Deactivate:
        step([&] { h.deactivate(); });
        break;
    case Kind::Photo: {
        const std::filesystem::path file = resolve(c.text);
        std::error_code ec;
        // A missing file fails here, at the script's own line, not later when the photo is asked
        // for.
        if (!std::filesystem::is_regular_file(file, ec))
            fail("no file " + file.string());
        // The photo is offered in two ways: once through takeNextPhoto() and as a queued answer of
        // the host's photo sources.
        nextPhoto_ = file;
        h.photos().queue(std::nullopt, PhotoAnswer::fromFile(file),
                         c.code == 1 ? ScriptedPhotoSources::Delivery::later(c.number)
                                     : ScriptedPhotoSources::Delivery::atOnce());
        break;
    }
    case Kind::Io:
        h.setIoWait(c.text == "free" ? HeadlessHost::IoWait::Free : HeadlessHost::IoWait::Settle, options_.settle);
        break;
    case Kind::Screenshot: {
        std::string error;
        if (!h.writeScreenshot(resolve(c.text), &error))
            fail(error);
        break;
    }
    case Kind::DumpTree:
    case Kind::DumpProbe: {
        nlohmann::json json;
        if (c.kind == Kind::DumpProbe) {
            json = probe(*c.path);
        } else {
            std::string why;
            DisplayObject* from = c.path ? find(*c.path, &why) : &h.stage();
            if (!from)
                fail(why);
            // from is not null here, because fail() throws.
            json = treeJson(*from);
        }
        const auto status = writeText(resolve(c.text), json.dump(2) + "\n");
        if (!status)
            fail(status.error().message + ": " + status.error().details);
        break;
    }
    case Kind::Log:
        break;
    case Kind::Quit:
        PhaseTrace::mark("script quits");
        // Unwinds to run() with no message and no artefacts, so the rest of the script is skipped
        // and the given code returned.
        throw Stop{c.code, {}, false};
    }
}

nlohmann::json ScriptDriver::treeJson(const DisplayObject& o)
{
    nlohmann::json node = {
        {"name", o.name()},
        {"type", typeName(o)},
        {"shown", isShown(o)},
        {"alpha", o.alpha()},
        {"bounds", rectJson(o.getBounds(nullptr))},
    };
    const auto clip = clipFrame(o);
    // The key is written in any case, with null when nothing clips the object.
    node["clip"] = clip ? rectJson(*clip) : nlohmann::json(nullptr);
    if (const auto* field = dynamic_cast<const TextField*>(&o))
        node["text"] = visibleText(*field);
    if (const auto* c = dynamic_cast<const DisplayObjectContainer*>(&o); c && c->numChildren() > 0) {
        nlohmann::json children = nlohmann::json::array();
        // Children come in index order, the reverse of the search in collect(), and hidden ones
        // are listed too, with "shown" false.
        for (int i = 0; i < c->numChildren(); ++i)
            children.push_back(treeJson(*c->childAt(i)));
        node["children"] = std::move(children);
    }
    return node;
}

void ScriptDriver::writeFailure(int line, const std::string& message)
{
    const std::string stem = options_.script.stem().string() + ".fail-" + std::to_string(line);
    std::string error;
    // A file that cannot be written is only logged, so the run keeps the exit code of the failure
    // itself.
    if (!host_->writeScreenshot(out_ / (stem + ".png"), &error))
        Log::write(error);
    nlohmann::json probes = nlohmann::json::object();
    // Goes through probe() rather than calling f, so a probe that throws is reported as an error
    // object.
    for (const auto& [name, f] : probes_)
        probes[name] = probe(name);
    const nlohmann::json report = {
        {"line", line},
        {"command", current_ ? current_->source : std::string()},
        {"message", message},
        {"frame", host_->frameCount()},
        {"timeMs", host_->loop().now()},
        {"tree", treeJson(host_->stage())},
        {"probes", probes},
    };
    const auto status = writeText(out_ / (stem + ".json"), report.dump(2) + "\n");
    if (!status)
        Log::write(status.error().message);
}

}  // namespace rt
