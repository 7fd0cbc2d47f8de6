/*
 * Fills App::motionEffectInfos from the packaged motion configuration. Construction starts the
 * read at once; its result is inflated, unshifted and parsed into a separate table, which replaces
 * the shared one only when every step has worked, and then the owner's callback runs. A shared
 * flag, cleared by the destructor, lets a late result see that its reader is gone.
 */
#include "app/main/load/MotionEffectConfig.h"

#include "runtime/core/PhaseTrace.h"

#include "app/App.h"
#include "app/core/JDebuger.h"
#include "app/loaders/ModelLoader.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/Paths.h"
#include "runtime/io/Zlib.h"

#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>

namespace tovira {

namespace {

// Gives nothing for a missing or empty attribute; pugixml returns an empty string for a missing
// one, so the text pointer is never null.
std::optional<int> wholeNumber(const pugi::xml_attribute& attribute)
{
    const char* text = attribute.value();
    if (!attribute || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol stops at the first character it cannot use, so "12a" is refused while "007" gives 7.
    // The upper bound also catches an overflowing number and keeps the frame loop of
    // resourcesParse() finite and small enough for an int.
    if (*end != '\0' || value < 0 || value > 1'000'000)
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

MotionEffectConfig::MotionEffectConfig(std::function<void()> callback) : callback_(std::move(callback))
{
    loadConfigSource();
}

MotionEffectConfig::~MotionEffectConfig()
{
    *alive_ = false;
}

std::string MotionEffectConfig::requestPath(std::int64_t epochMs)
{
    // Keeps the low 32 bits and reads them as signed: 3000000000 becomes -1294967296. Going
    // through unsigned types makes the cut well defined.
    const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(epochMs)));
    return App::BASE_PATH + kPath + "?" + std::to_string(wrapped);
}

void MotionEffectConfig::loadConfigSource()
{
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string request = requestPath(now);
    if (!App::files) {
        JDebuger::error("MotionEffectConfig: no file access to read " + request);
        return;
    }
    // The query only defeats caches on a web server; the package file is read as it is.
    const std::filesystem::path package = App::paths ? App::paths->package() : App::settings.packageDir;
    std::weak_ptr<bool> alive = alive_;
    // The flag must be checked before any member is touched, since `this` may be gone by the time
    // the read ends. The request string with its query serves only the messages here.
    App::files->readFile(package / (App::BASE_PATH + kPath), [this, alive, request](rt::Result<rt::Bytes> result) {
        auto token = alive.lock();
        if (!token || !*token)
            return;
        if (!result) {
            JDebuger::error("MotionEffectConfig: cannot read " + request + ": " + result.error().message);
            return;
        }
        std::string error;
        auto xml = decodeData(result.value(), App::KEY, &error);
        // Both steps write to the same error text, and parsing is skipped when decoding fails, so
        // the message names the step that stopped the read.
        auto table = xml ? resourcesParse(*xml, &error) : std::nullopt;
        if (!table) {
            JDebuger::error("MotionEffectConfig: " + request + ": " + error);
            return;
        }
        App::motionEffectInfos = std::move(*table);
        rt::PhaseTrace::mark("motion configuration");
        // The callback may drop this reader: keep the function alive on the stack.
        const std::function<void()> callback = callback_;
        if (callback)
            callback();
    });
}

std::optional<std::string> MotionEffectConfig::decodeData(std::span<const std::uint8_t> file, const Key7& key,
                                                          std::string* error)
{
    auto inflated = rt::Zlib::inflate(file, std::size_t{64} << 20);
    if (!inflated) {
        if (error)
            *error = "not a zlib stream: " + inflated.error().message;
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes = std::move(inflated).value();
    // The inflated text is shifted the same way as a model file's head.
    ModelLoader::decrypt(bytes, key);
    return std::string(bytes.begin(), bytes.end());
}

std::optional<MotionEffectTable> MotionEffectConfig::resourcesParse(const std::string& xml, std::string* error)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default,
                                                               pugi::encoding_utf8);
    if (!parsed) {
        if (error)
            *error = std::string("not XML (wrong key?): ") + parsed.description() + " at byte " +
                     std::to_string(parsed.offset);
        return std::nullopt;
    }
    MotionEffectTable table;
    for (const pugi::xpath_node& found : document.select_nodes("//src")) {
        const pugi::xml_node src = found.node();
        const std::string motion = src.parent().attribute("name").value();
        auto from = wholeNumber(src.attribute("startFrame"));
        auto to = wholeNumber(src.attribute("endFrame"));
        // Taking the entry before the range check means a motion whose ranges are all unusable
        // still appears in the table, with no frames.
        auto& frames = table[motion];
        if (!from || !to)
            continue;
        const MotionEffectInfo info{src.attribute("picture").value(), src.attribute("matName").value()};
        // Both ends count: startFrame 3 and endFrame 5 fill frames 3, 4 and 5. A start after the
        // end adds nothing, and a frame already filled by an earlier element is overwritten.
        for (int f = *from; f <= *to; ++f)
            frames[f] = info;
    }
    return table;
}

}  // namespace tovira
