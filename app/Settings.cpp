#include "app/Settings.h"

#include <tovira/BuildConfig.h>

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace tovira {

namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<int> parseInt(std::string_view s, int base)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return value;
}

std::string withSlash(std::string url)
{
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

}  // namespace

std::optional<Key7> Settings::parseKey(std::string_view text)
{
    Key7 key{};
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view item = trim(text.substr(0, comma));
        if (count == key.size())
            return std::nullopt;
        std::optional<int> v;
        if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X'))
            v = parseInt(item.substr(2), 16);
        else
            v = parseInt(item, 10);
        if (!v || *v < 0 || *v > 255)
            return std::nullopt;
        key[count++] = static_cast<std::uint8_t>(*v);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    if (count != key.size())
        return std::nullopt;
    return key;
}

std::optional<std::pair<int, int>> Settings::parseScreen(std::string_view text)
{
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = parseInt(trim(text.substr(0, x)), 10);
    const auto h = parseInt(trim(text.substr(x + 1)), 10);
    if (!w || !h || *w <= 0 || *h <= 0 || *w > 16384 || *h > 16384)
        return std::nullopt;
    return std::make_pair(*w, *h);
}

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
    s.packageDir = build::kPackageDir;
    return s;
}

std::optional<std::string> Settings::processEnvironment(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

rt::Result<Settings, SettingsError> Settings::parse(int argc, const char* const* argv)
{
    return parse(argc, argv, &Settings::processEnvironment);
}

rt::Result<Settings, SettingsError> Settings::parse(int argc, const char* const* argv, const Environment& environment)
{
    struct Text {
        const char* flag;
        const char* variable;
        const char* help;
        std::optional<std::string> value;
    };
    Text texts[] = {
        {"--site-root", "TOVIRA_SITE_ROOT", "Application-server site root", {}},
        {"--asset-base", "TOVIRA_ASSET_BASE", "Asset-server base address", {}},
        {"--model-key", "TOVIRA_MODEL_KEY", "Model-file key, 7 bytes", {}},
        {"--motion-key", "TOVIRA_MOTION_KEY", "Motion-configuration key, 7 bytes", {}},
        {"--analytics-key", "TOVIRA_ANALYTICS_KEY", "Analytics application key", {}},
        {"--analytics-channel", "TOVIRA_ANALYTICS_CHANNEL", "Analytics channel", {}},
        {"--wechat-appid", "TOVIRA_WECHAT_APPID", "Messenger AppID", {}},
        {"--gif-encoder-id", "TOVIRA_GIF_ENCODER_ID", "GIF-encoder extension identifier", {}},
        {"--home", "TOVIRA_HOME", "Folder for documents/ and storage/", {}},
        {"--package", "TOVIRA_PACKAGE_DIR", "Folder that holds Public/", {}},
        {"--screen", "TOVIRA_SCREEN", "Window size in pixels, WxH", {}},
    };

    CLI::App cli("Tovira: cartoon avatar stickers", "tovira");
    for (auto& t : texts) {
        std::string help = std::string(t.help) + " (env " + t.variable + ")";
        cli.add_option(t.flag, t.value, help);
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return SettingsError{cli.help(), 0};
    } catch (const CLI::ParseError& e) {
        return SettingsError{std::string(e.what()) + "\n" + cli.help(), 2};
    }

    // The flag wins; else a non-empty variable; else the default below.
    for (auto& t : texts) {
        if (t.value)
            continue;
        if (auto v = environment(t.variable); v && !v->empty())
            t.value = std::move(v);
    }

    Settings s = defaults();
    const auto take = [&](std::size_t i, std::string& field) {
        if (texts[i].value)
            field = *texts[i].value;
    };
    const auto bad = [&](std::size_t i) {
        return SettingsError{std::string("invalid value \"") + *texts[i].value + "\" for " + texts[i].flag + " / "
                             + texts[i].variable,
                             2};
    };
    if (texts[0].value)
        s.siteRoot = withSlash(*texts[0].value);
    if (texts[1].value)
        s.assetBase = withSlash(*texts[1].value);
    if (texts[2].value) {
        auto key = parseKey(*texts[2].value);
        if (!key)
            return bad(2);
        s.modelKey = *key;
    }
    if (texts[3].value) {
        auto key = parseKey(*texts[3].value);
        if (!key)
            return bad(3);
        s.motionKey = *key;
    }
    take(4, s.analyticsKey);
    take(5, s.analyticsChannel);
    take(6, s.wechatAppId);
    take(7, s.gifEncoderId);
    if (texts[8].value)
        s.home = std::filesystem::path(*texts[8].value);
    if (texts[9].value)
        s.packageDir = std::filesystem::path(*texts[9].value);
    if (texts[10].value) {
        auto screen = parseScreen(*texts[10].value);
        if (!screen)
            return bad(10);
        s.screen = screen;
    }
    return s;
}

}  // namespace tovira
