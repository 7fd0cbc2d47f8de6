/*
 * Checks how settings are put together from the command line, environment variables and build
 * constants, in that order of precedence. A small callable adds the program name to the arguments
 * and answers variable lookups from its own map, not from the real environment. What comes back is
 * either the settings or an error with a message and an exit code. The later tests are tables of
 * cases for values that carry a mode or a path, and for flags that are valid only together.
 */
#include "app/Settings.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using tovira::Key7;
using tovira::Settings;

// With the default empty map, Parse{}({}) is a run without flags or variables. Tests fill env to
// set variables.
struct Parse {
    std::map<std::string, std::string> env;

    rt::Result<Settings, tovira::SettingsError> operator()(std::vector<std::string> args) const
    {
        // The parser expects the program name in argv[0]. The list was passed by value, so the
        // caller's copy does not change.
        args.insert(args.begin(), "tovira");
        // These pointers refer to the strings in args, so they are collected after the insert,
        // which may move those strings. There is no closing null entry; the count marks the end.
        std::vector<const char*> argv;
        for (const auto& a : args)
            argv.push_back(a.c_str());
        return Settings::parse(static_cast<int>(argv.size()), argv.data(),
                               [this](std::string_view name) -> std::optional<std::string> {
                                   // The map is keyed by std::string and its default comparison
                                   // cannot search by string_view, hence the conversion.
                                   auto it = env.find(std::string(name));
                                   if (it == env.end())
                                       return std::nullopt;
                                   // A variable set to empty text is passed on as empty text, not
                                   // as missing; treating the two alike is left to the parser.
                                   return it->second;
                               });
    }
};

TEST(Settings, ScreenSizesAreWidthTimesHeight)
{
    EXPECT_EQ(Settings::parseScreen("720x1280"), std::make_pair(720, 1280));
    EXPECT_EQ(Settings::parseScreen("640X960"), std::make_pair(640, 960));
    // Covers a missing side, zero, a negative number, letters and a width that is too large.
    // "0x100" is read as zero by 100, not as a hexadecimal number.
    for (const char* bad : {"720", "x1280", "0x100", "720x", "-5x10", "axb", "99999x10"})
        EXPECT_FALSE(Settings::parseScreen(bad).has_value()) << bad;
}

TEST(Settings, WithoutFlagsOrVariablesTheBuildValuesApply)
{
    auto r = Parse{}({});
    ASSERT_TRUE(r.ok());
    const Settings& s = r.value();
    EXPECT_EQ(s.siteRoot, tovira::build::kSiteRoot);
    // The build constant is text while the setting is a parsed key, so the constant goes through
    // parseKey before the comparison.
    EXPECT_EQ(s.modelKey, Settings::parseKey(tovira::build::kModelKey).value());
    EXPECT_EQ(s.motionKey, Settings::parseKey(tovira::build::kMotionKey).value());
    EXPECT_EQ(s.analyticsChannel, tovira::build::kAnalyticsChannel);
    EXPECT_EQ(s.packageDir, std::filesystem::path(tovira::build::kPackageDir));
    // Home and screen have no build value to fall back on, so they stay unset.
    EXPECT_FALSE(s.home.has_value());
    EXPECT_FALSE(s.screen.has_value());
}

TEST(Settings, AFlagBeatsAVariableWhichBeatsTheBuildValue)
{
    Parse parse;
    parse.env = {{"TOVIRA_SITE_ROOT", "http://env.example/"},
                 {"TOVIRA_ASSET_BASE", "http://env-assets.example"},
                 {"TOVIRA_MOTION_KEY", "1,2,3,4,5,6,7"},
                 {"TOVIRA_HOME", "/env/home"},
                 {"TOVIRA_WECHAT_APPID", ""},
                 {"TOVIRA_QQ_GROUP", "123456"}};
    // Flags are given in both forms, "--name value" and "--name=value". The site root and home are
    // also set in env, so these two show the flag winning.
    auto r = parse({"--site-root", "http://flag.example/", "--home=/flag/home", "--screen", "480x800",
                    "--gif-encoder-id", "gif.test", "--package", "/pkg", "--contact-email", "a@b.c"});
    ASSERT_TRUE(r.ok());
    const Settings& s = r.value();
    EXPECT_EQ(s.siteRoot, "http://flag.example/");
    EXPECT_EQ(s.assetBase, "http://env-assets.example/");  // a missing final "/" is added
    // The key text is seven numbers separated by commas, taken in order.
    EXPECT_EQ(s.motionKey, (Key7{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(s.home, std::filesystem::path("/flag/home"));
    EXPECT_EQ(s.wechatAppId, tovira::build::kWechatAppId);  // an empty variable counts as unset
    EXPECT_EQ(s.gifEncoderId, "gif.test");
    EXPECT_EQ(s.qqGroup, "123456");
    EXPECT_EQ(s.contactEmail, "a@b.c");
    EXPECT_EQ(s.packageDir, std::filesystem::path("/pkg"));
    EXPECT_EQ(s.screen, std::make_pair(480, 800));
}

TEST(Settings, BadValuesAndUnknownFlagsAreErrorsAndHelpIsNot)
{
    Parse parse;
    // A key with two numbers instead of seven, a screen without sizes and an unknown flag all end
    // with the same exit code.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--model-key", "1,2"},
                                                 std::vector<std::string>{"--screen", "big"},
                                                 std::vector<std::string>{"--no-such-flag"}}) {
        auto r = parse(args);
        ASSERT_FALSE(r.ok()) << args[0];
        EXPECT_EQ(r.error().exitCode, 2);
    }
    parse.env = {{"TOVIRA_MOTION_KEY", "nonsense"}};
    auto fromEnv = parse({});
    ASSERT_FALSE(fromEnv.ok());
    // The message names the variable, so a user who gave no flags can see where the bad value came
    // from.
    EXPECT_NE(fromEnv.error().message.find("TOVIRA_MOTION_KEY"), std::string::npos);

    // Help returns no settings, so it comes back as an error too. Exit code 0 sets it apart from
    // the usage errors with 2, and its message carries the flag list.
    auto help = Parse{}({"--help"});
    ASSERT_FALSE(help.ok());
    EXPECT_EQ(help.error().exitCode, 0);
    EXPECT_NE(help.error().message.find("--site-root"), std::string::npos);
}

TEST(Settings, TheDesktopMessengerIsInstalledWithTheHomesOutboxUnlessToldOtherwise)
{
    using Mode = rt::MessengerOutbox::Mode;
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::optional<Mode> mode;  // unset: an invalid value
        std::optional<std::filesystem::path> outbox;
    };
    // The fourth case sets both sources to show that the flag wins. Giving an outbox does not
    // change the mode, which stays Installed.
    const Case cases[] = {
        {{}, {}, Mode::Installed, std::nullopt},
        {{"--messenger", "not-installed"}, {}, Mode::NotInstalled, std::nullopt},
        {{}, {{"TOVIRA_MESSENGER", "unsupported"}}, Mode::Unsupported, std::nullopt},
        {{"--messenger=installed"}, {{"TOVIRA_MESSENGER", "unsupported"}}, Mode::Installed, std::nullopt},
        {{"--messenger-outbox", "/o"}, {}, Mode::Installed, std::filesystem::path("/o")},
        {{}, {{"TOVIRA_MESSENGER_OUTBOX", "/env/o"}}, Mode::Installed, std::filesystem::path("/env/o")},
        {{"--messenger", "none"}, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Parse parse;
        parse.env = c.env;
        auto r = parse(c.args);
        // Only labels a failure; a case that uses variables alone is also shown as "no flags".
        const std::string name = c.args.empty() ? "no flags" : c.args.back();
        if (!c.mode) {
            ASSERT_FALSE(r.ok()) << name;
            // The message names the variable even though the bad value here came from the flag.
            EXPECT_NE(r.error().message.find("TOVIRA_MESSENGER"), std::string::npos) << r.error().message;
            // A failed result holds no settings, so the checks below cannot be made.
            continue;
        }
        ASSERT_TRUE(r.ok()) << name;
        EXPECT_EQ(r.value().messenger, *c.mode) << name;
        EXPECT_EQ(r.value().messengerOutbox, c.outbox) << name;
    }
}

TEST(Settings, TheWindowsCameraAndCameraRollComeFromTheFlagOrTheVariable)
{
    using Camera = rt::CameraSetting::Kind;
    using Album = rt::AlbumSetting::Kind;
    // In rows with valid set to false, the remaining columns only fill the struct and are not
    // compared.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool valid;
        Camera camera;
        Album album;
        std::filesystem::path cameraPath, albumPath;
    };
    // A value may be a kind alone or a kind with a path: "v4l2:/dev/video1" gives V4l2 and
    // "/dev/video1". A file kind with nothing after the colon is an error. Without any setting,
    // the camera is Auto and the album a Chooser, both with empty paths.
    const Case cases[] = {
        {{}, {}, true, Camera::Auto, Album::Chooser, {}, {}},
        {{"--camera", "file:/s.jpg", "--album", "cancel"}, {}, true, Camera::File, Album::Cancel, "/s.jpg", {}},
        {{}, {{"TOVIRA_CAMERA", "pattern"}, {"TOVIRA_ALBUM", "chooser:/pics"}}, true, Camera::Pattern, Album::Chooser,
         {}, "/pics"},
        {{"--camera=v4l2:/dev/video1"}, {{"TOVIRA_CAMERA", "cancel"}}, true, Camera::V4l2, Album::Chooser,
         "/dev/video1", {}},
        {{"--camera", "webcam"}, {}, false, Camera::Auto, Album::Chooser, {}, {}},
        {{}, {{"TOVIRA_ALBUM", "file:"}}, false, Camera::Auto, Album::Chooser, {}, {}},
    };
    for (const Case& c : cases) {
        Parse parse;
        parse.env = c.env;
        auto r = parse(c.args);
        const std::string name = c.args.empty() ? "no flags" : c.args.front();
        ASSERT_EQ(r.ok(), c.valid) << name;
        if (!c.valid)
            continue;
        EXPECT_EQ(r.value().camera.kind, c.camera) << name;
        EXPECT_EQ(r.value().camera.path, c.cameraPath) << name;
        EXPECT_EQ(r.value().album.kind, c.album) << name;
        EXPECT_EQ(r.value().album.path, c.albumPath) << name;
    }
}

TEST(Settings, AScriptedRunTakesItsFlagsOnlyWithHeadlessAndAScript)
{
    Parse parse;
    // The timeout is in seconds and may have a fraction, while the settle time is a whole number
    // of milliseconds.
    auto r = parse({"--headless", "--script", "s.tvs", "--out", "/o", "--io", "free", "--settle-ms", "500",
                    "--timeout", "2.5", "--log", "/o/log.txt"});
    ASSERT_TRUE(r.ok()) << r.error().message;
    const Settings& s = r.value();
    EXPECT_TRUE(s.headless);
    EXPECT_EQ(s.script, std::filesystem::path("s.tvs"));
    EXPECT_EQ(s.out, std::filesystem::path("/o"));
    EXPECT_EQ(s.io, Settings::ScriptIo::Free);
    EXPECT_EQ(s.settleMs, 500);
    EXPECT_EQ(s.timeoutSeconds, 2.5);
    EXPECT_EQ(s.logFile, std::filesystem::path("/o/log.txt"));

    // With just the two required flags, the run settles for 2000 ms and has no time limit.
    auto plain = parse({"--headless", "--script", "s.tvs"});
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().io, Settings::ScriptIo::Settle);
    EXPECT_EQ(plain.value().settleMs, 2000);
    EXPECT_FALSE(plain.value().timeoutSeconds.has_value());
    EXPECT_FALSE(Parse{}({}).value().headless);

    // The first three lack one or both of the required flags. The others have both but carry a bad
    // value: an unknown mode, a settle time of zero or with a unit attached, and a negative
    // timeout.
    const std::vector<std::vector<std::string>> usageErrors = {
        {"--headless"},
        {"--script", "s.tvs"},
        {"--io", "free"},
        {"--headless", "--script", "s.tvs", "--io", "lazy"},
        {"--headless", "--script", "s.tvs", "--settle-ms", "0"},
        {"--headless", "--script", "s.tvs", "--settle-ms", "12ms"},
        {"--headless", "--script", "s.tvs", "--timeout", "-1"},
    };
    for (const auto& args : usageErrors) {
        auto bad = parse(args);
        ASSERT_FALSE(bad.ok()) << args.back();
        EXPECT_EQ(bad.error().exitCode, 2) << args.back();
    }
}

}  // namespace
