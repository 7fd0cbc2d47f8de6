/*
 * Builds one Settings value from the command line, the environment and the build's configuration,
 * preferring them in that order. A single option table drives both the registration with the
 * command-line parser and the later assignment to fields, so an ordinary new option is one new
 * row. Parsing starts from defaults(), applies the rows in turn, stops at the first invalid value
 * with a message and exit code, and checks combinations of options once all rows are done. The
 * environment comes in as a function, so a caller can supply its own.
 */
#include "app/Settings.h"

#include <tovira/BuildConfig.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <iterator>

namespace tovira {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's text and must not outlive
// it.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole text has to be the number: from_chars skips no leading blanks and takes no plus sign,
// and the end check turns "12px" into no value instead of 12. A number too large for int also
// gives no value.
std::optional<int> parseInt(std::string_view s, int base)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

// The slash lets a relative path be appended directly. An empty address stays empty instead of
// turning into "/", and one that already ends in a slash is unchanged.
std::string withSlash(std::string url)
{
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

}  // namespace

std::optional<Key7> Settings::parseKey(std::string_view text) { return rt::KeyCodec::parse(text); }

std::optional<std::pair<int, int>> Settings::parseScreen(std::string_view text)
{
    // Splits at the first x of either case, and blanks around the numbers are allowed: "800 x 600"
    // gives 800 and 600. "800x600x2" fails, because the second half, "600x2", is not a whole
    // number.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = parseInt(trim(text.substr(0, x)), 10);
    const auto h = parseInt(trim(text.substr(x + 1)), 10);
    // Each side must lie in 1 to 16384. The optionals are tested first, so the comparisons never
    // read an empty one.
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384)
        return std::nullopt;
    return std::make_pair(*w, *h);
}

// App's static fields take their first values from this function, so it also runs during static
// initialisation and must not rely on anything main() sets up.
Settings Settings::defaults()
{
    Settings s;
    s.siteRoot = withSlash(build::kSiteRoot);
    s.assetBase = withSlash(build::kAssetBase);
    // The build's keys are checked when it is configured; a bad one leaves zeros.
    s.modelKey = parseKey(build::kModelKey).value_or(Key7{});
    s.motionKey = parseKey(build::kMotionKey).value_or(Key7{});
    s.analyticsKey = build::kAnalyticsKey;
    s.analyticsChannel = build::kAnalyticsChannel;
    s.wechatAppId = build::kWechatAppId;
    s.gifEncoderId = build::kGifEncoderId;
    s.qqGroup = build::kQqGroup;
    s.contactEmail = build::kContactEmail;
    s.packageDir = build::kPackageDir;
    return s;
}

std::optional<std::string> Settings::processEnvironment(std::string_view name)
{
    // getenv needs a terminated string, which a string_view does not promise, hence the temporary.
    // A variable set to nothing comes back as an empty string, not as absent; parse() makes the
    // two equal.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

rt::Result<Settings, SettingsError> Settings::parse(int argc, const char* const* argv)
{
    return parse(argc, argv, &Settings::processEnvironment);
}

namespace {

// One row per option: where its text comes from and the field it sets. A
// `variable` of null marks a flag without a TOVIRA_* variable; a switch takes no
// value. `apply` returns false when the text is not a valid value.
struct Option {
    const char* flag;
    const char* variable;
    const char* help;
    // A plain function pointer, so the lambdas in the table cannot capture and reach the settings
    // only through s. After a false result parse() drops s, so a half-changed field does no harm.
    bool (*apply)(Settings& s, const std::string& text);
    // The rows fill these last two by position: a switch ends in "true", a script-only option in
    // "false, true". Swapping the members would silently change the meaning of those rows.
    bool isSwitch = false;
    bool scriptOnly = false;  // meaningful only for a scripted run
};

// Follows the same whole-text rule as parseInt() for any type from_chars reads. "2.5" is a valid
// double but no int, because the integer form stops at the dot.
template <class T>
std::optional<T> parseNumber(const std::string& text)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Rows are applied from top to bottom, so with several invalid values the topmost row is the one
// reported. A row's index also picks its slot in the two arrays inside parse().
const Option kOptions[] = {
    {"--site-root", "TOVIRA_SITE_ROOT", "Application-server site root",
     [](Settings& s, const std::string& v) { s.siteRoot = withSlash(v); return true; }},
    {"--asset-base", "TOVIRA_ASSET_BASE", "Asset-server base address",
     [](Settings& s, const std::string& v) { s.assetBase = withSlash(v); return true; }},
    {"--model-key", "TOVIRA_MODEL_KEY", "Model-file key, 7 bytes",
     [](Settings& s, const std::string& v) {
         // The key is assigned only when the text parses; otherwise the empty result makes the
         // lambda return false and the run ends with an error instead of falling back to the
         // build's key.
         auto key = Settings::parseKey(v);
         if (key)
             s.modelKey = *key;
         return key.has_value();
     }},
    {"--motion-key", "TOVIRA_MOTION_KEY", "Motion-configuration key, 7 bytes",
     [](Settings& s, const std::string& v) {
         auto key = Settings::parseKey(v);
         if (key)
             s.motionKey = *key;
         return key.has_value();
     }},
    {"--analytics-key", "TOVIRA_ANALYTICS_KEY", "Analytics application key",
     [](Settings& s, const std::string& v) { s.analyticsKey = v; return true; }},
    {"--analytics-channel", "TOVIRA_ANALYTICS_CHANNEL", "Analytics channel",
     [](Settings& s, const std::string& v) { s.analyticsChannel = v; return true; }},
    {"--wechat-appid", "TOVIRA_WECHAT_APPID", "Messenger AppID",
     [](Settings& s, const std::string& v) { s.wechatAppId = v; return true; }},
    {"--gif-encoder-id", "TOVIRA_GIF_ENCODER_ID", "GIF-encoder extension identifier",
     [](Settings& s, const std::string& v) { s.gifEncoderId = v; return true; }},
    {"--qq-group", "TOVIRA_QQ_GROUP", "Chat-group number shown on the version screen",
     [](Settings& s, const std::string& v) { s.qqGroup = v; return true; }},
    {"--contact-email", "TOVIRA_CONTACT_EMAIL", "Contact address shown on the version screen",
     [](Settings& s, const std::string& v) { s.contactEmail = v; return true; }},
    {"--home", "TOVIRA_HOME", "Folder for documents/ and storage/",
     [](Settings& s, const std::string& v) { s.home = std::filesystem::path(v); return true; }},
    {"--package", "TOVIRA_PACKAGE_DIR", "Folder that holds Public/",
     [](Settings& s, const std::string& v) { s.packageDir = std::filesystem::path(v); return true; }},
    {"--screen", "TOVIRA_SCREEN", "Window size in pixels, WxH",
     [](Settings& s, const std::string& v) {
         // A bad size leaves the field empty, and that emptiness is what reports the failure.
         s.screen = Settings::parseScreen(v);
         return s.screen.has_value();
     }},
    {"--messenger-outbox", "TOVIRA_MESSENGER_OUTBOX", "Outbox folder of the desktop messenger (default: storage/outbox)",
     [](Settings& s, const std::string& v) { s.messengerOutbox = std::filesystem::path(v); return true; }},
    {"--messenger", "TOVIRA_MESSENGER", "The messenger the desktop stands in for: installed, not-installed or unsupported",
     [](Settings& s, const std::string& v) {
         auto mode = rt::MessengerOutbox::parseMode(v);
         if (mode)
             s.messenger = *mode;
         return mode.has_value();
     }},
    {"--camera", "TOVIRA_CAMERA", "The window's camera: auto, v4l2:DEVICE, file:PATH, pattern or cancel",
     [](Settings& s, const std::string& v) {
         auto camera = rt::CameraSetting::parse(v);
         if (camera)
             s.camera = *camera;
         return camera.has_value();
     }},
    {"--album", "TOVIRA_ALBUM", "The window's camera roll: chooser, chooser:DIR, file:PATH or cancel",
     [](Settings& s, const std::string& v) {
         auto album = rt::AlbumSetting::parse(v);
         if (album)
             s.album = *album;
         return album.has_value();
     }},
    {"--headless", nullptr, "Run offscreen, walking the --script",
     [](Settings& s, const std::string&) { s.headless = true; return true; }, true},
    {"--script", nullptr, "The script of a headless run",
     [](Settings& s, const std::string& v) { s.script = std::filesystem::path(v); return !v.empty(); }},
    {"--out", nullptr, "Folder for artefacts and the script's relative paths (default: the script's folder)",
     [](Settings& s, const std::string& v) { s.out = std::filesystem::path(v); return !v.empty(); }, false, true},
    {"--io", nullptr, "How frames wait for I/O in flight: settle (default) or free",
     [](Settings& s, const std::string& v) {
         // Only these two exact lower-case words pass, which is why the choice below may treat
         // everything but "free" as settle.
         if (v != "settle" && v != "free")
             return false;
         s.io = v == "free" ? Settings::ScriptIo::Free : Settings::ScriptIo::Settle;
         return true;
     }, false, true},
    {"--settle-ms", nullptr, "Milliseconds after which an operation no longer holds frames back (default 2000)",
     [](Settings& s, const std::string& v) {
         // Whole milliseconds above zero: "0", "-5" and "1.5" are all refused.
         auto ms = parseNumber<int>(v);
         if (ms && *ms > 0)
             s.settleMs = *ms;
         return ms && *ms > 0;
     }, false, true},
    {"--timeout", nullptr, "Real-time limit of the scripted run, in seconds",
     [](Settings& s, const std::string& v) {
         // Fractions are allowed here: "1.5" is kept as 1.5 and becomes 1500 ms when runHeadless()
         // fills the driver's options.
         auto seconds = parseNumber<double>(v);
         if (seconds && *seconds > 0)
             s.timeoutSeconds = *seconds;
         return seconds && *seconds > 0;
     }, false, true},
    {"--log", nullptr, "File for the diagnostics of a scripted run (default: stderr)",
     [](Settings& s, const std::string& v) { s.logFile = std::filesystem::path(v); return !v.empty(); }, false,
     true},
};

}  // namespace

rt::Result<Settings, SettingsError> Settings::parse(int argc, const char* const* argv, const Environment& environment)
{
    constexpr std::size_t kCount = std::size(kOptions);
    // An unset entry means the flag was not given, which lets the loop below turn to the
    // environment. The parser keeps references to these slots, so both arrays have to live until
    // cli.parse() is done.
    std::optional<std::string> values[kCount];
    bool switches[kCount] = {};

    CLI::App cli("Tovira: cartoon avatar stickers", "tovira");
    for (std::size_t i = 0; i < kCount; ++i) {
        const Option& o = kOptions[i];
        std::string help = o.help;
        if (o.variable)
            help += std::string(" (env ") + o.variable + ")";
        if (o.isSwitch)
            cli.add_flag(o.flag, switches[i], help);
        else
            cli.add_option(o.flag, values[i], help);
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // Asking for help is not a failure: exit code 0 also makes runApp() print the text to
        // standard output instead of standard error. This handler must stay ahead of the next one,
        // since CallForHelp derives from ParseError.
        return SettingsError{cli.help(), 0};
    } catch (const CLI::ParseError& e) {
        return SettingsError{std::string(e.what()) + "\n" + cli.help(), 2};
    }

    Settings s = defaults();
    bool scriptOptionGiven = false;
    for (std::size_t i = 0; i < kCount; ++i) {
        const Option& o = kOptions[i];
        // A given switch gets a text like any other option, so that it passes the test for a
        // missing value below; its apply ignores the text.
        if (o.isSwitch && switches[i])
            values[i] = "1";
        // The flag wins; else a non-empty variable; else the build's value.
        if (!values[i] && o.variable) {
            // The variable is read only when the flag is absent, so a bad value in the environment
            // goes unnoticed while a flag overrides it.
            if (auto v = environment(o.variable); v && !v->empty())
                values[i] = std::move(v);
        }
        // With neither flag nor variable the field keeps what defaults() put there.
        if (!values[i])
            continue;
        // Script-only rows have no variable, so only a flag on the command line can set this.
        scriptOptionGiven = scriptOptionGiven || o.scriptOnly;
        if (!o.apply(s, *values[i])) {
            std::string where = o.flag;
            if (o.variable)
                where += std::string(" / ") + o.variable;
            // Names the variable next to the flag, because the text may have come from either.
            return SettingsError{"invalid value \"" + *values[i] + "\" for " + where, 2};
        }
    }
    // These checks wait for the end of the loop because they compare several options. Once this
    // one passes, a headless run has a script, which runHeadless() relies on when it dereferences
    // the optional.
    if (s.headless && !s.script)
        return SettingsError{"--headless needs --script FILE", 2};
    if (s.script && !s.headless)
        return SettingsError{"--script runs only with --headless", 2};
    // Past the two checks above, headless and script are either both given or both absent, so this
    // catches script-only options on a window run.
    if (scriptOptionGiven && !s.script)
        return SettingsError{"--out, --io, --settle-ms, --timeout and --log apply only with --script", 2};
    return s;
}

}  // namespace tovira
