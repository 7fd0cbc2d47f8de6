/*
 * Stands in for a messenger by writing each message to disk. The three public send methods only
 * fill a Message and pass it to send(), which reads the source, picks the next number, fills a
 * hidden folder and renames it into place. registerApp() appends to a separate log and keeps the
 * id that later manifests carry. The mode is fixed at construction and gates both paths; failures
 * are logged and returned as false.
 */
#include "runtime/device/MessengerOutbox.h"

#include "runtime/core/Log.h"
#include "runtime/device/JsonLines.h"
#include "runtime/io/FileIO.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace rt {

namespace {

constexpr std::size_t kDigits = 6;

// The highest NNNNNN of the "NNNNNN-kind" folders present, 0 for none.
long highestNumber(const std::filesystem::path& outbox)
{
    long highest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(outbox, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test makes name[6] valid. The hidden ".000012-link.partial" is passed over
        // here, because the dot shifts its dash to index 7.
        if (name.size() <= kDigits || name[kDigits] != '-')
            continue;
        long number = 0;
        bool digits = true;
        // A non-digit still goes into the sum, but it clears the flag, so the loop stops and the
        // number is discarded.
        for (std::size_t i = 0; i < kDigits && digits; ++i) {
            digits = name[i] >= '0' && name[i] <= '9';
            number = number * 10 + (name[i] - '0');
        }
        if (digits && number > highest)
            highest = number;
    }
    return highest;
}

std::string numbered(long number, std::string_view kind)
{
    // Pads with zeros to six digits: 13 and "link" give "000013-link", the form highestNumber()
    // reads back.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06ld", number);
    return std::string(digits) + "-" + std::string(kind);
}

void fail(std::string_view what, const IoError& error)
{
    Log::write("messenger outbox: " + std::string(what) + ": " + error.message
               + (error.details.empty() ? "" : " (" + error.details + ")"));
}

}  // namespace

// Borrows everything from the arguments of the public send methods, so it must not outlive the
// call. url and description stay null except for a link, which is how send() knows to leave those
// keys out, while an empty url of a link is still written.
struct MessengerOutbox::Message {
    std::string_view kind;
    std::string_view source;
    std::string_view fileName;
    std::string_view title;
    int scene = 0;
    const std::string_view* url = nullptr;
    const std::string_view* description = nullptr;
};

MessengerOutbox::MessengerOutbox(std::filesystem::path outbox, Mode mode, WallClock clock)
    : outbox_(std::move(outbox)), mode_(mode), clock_(std::move(clock))
{
}

std::optional<MessengerOutbox::Mode> MessengerOutbox::parseMode(std::string_view text)
{
    if (text == "installed")
        return Mode::Installed;
    if (text == "not-installed")
        return Mode::NotInstalled;
    if (text == "unsupported")
        return Mode::Unsupported;
    return std::nullopt;
}

bool MessengerOutbox::isSupported()
{
    return mode_ != Mode::Unsupported;
}

bool MessengerOutbox::isInstalled()
{
    return mode_ == Mode::Installed;
}

bool MessengerOutbox::registerApp(std::string_view appId)
{
    // Only Unsupported is refused. NotInstalled still records the registration, though its sends
    // will fail.
    if (!isSupported())
        return false;
    // Kept before the line is appended, so later manifests carry this id even when recording it
    // fails.
    appId_ = std::string(appId);
    nlohmann::ordered_json line{{"appId", *appId_}, {"at", utcStamp(clock_())}};
    Status appended = appendJsonLine(outbox_ / "registrations.jsonl", line);
    if (!appended) {
        fail("registration not recorded", appended.error());
        return false;
    }
    return true;
}

bool MessengerOutbox::sendEmoticon(std::string_view gifLocation, std::string_view title, int scene)
{
    return send({"emoticon", gifLocation, "emoticon.gif", title, scene});
}

bool MessengerOutbox::sendLink(std::string_view thumbPath, std::string_view url, std::string_view title,
                               std::string_view description, int scene)
{
    // The addresses are those of this method's own parameters, which live until send() returns.
    return send({"link", thumbPath, "thumb.png", title, scene, &url, &description});
}

bool MessengerOutbox::sendImage(std::string_view imagePath, std::string_view title, int scene)
{
    return send({"image", imagePath, "image.png", title, scene});
}

bool MessengerOutbox::send(const Message& m)
{
    if (!isInstalled())
        return false;
    // Read first: an unreadable source must leave the outbox as it was.
    Result<Bytes> content = FileIO::readNow(std::filesystem::path(m.source));
    if (!content) {
        fail(std::string(m.kind) + " not sent", content.error());
        return false;
    }

    std::error_code ec;
    std::filesystem::create_directories(outbox_, ec);
    if (ec) {
        fail(std::string(m.kind) + " not sent", {"cannot make the folder " + outbox_.string(), ec.message()});
        return false;
    }
    // Scanned anew for each send, so numbering continues across runs: with 000012 as the highest
    // folder the next is 000013, and an empty outbox starts at 000001. Gaps left by deleted
    // folders are not filled.
    const std::string name = numbered(highestNumber(outbox_) + 1, m.kind);
    // Placed inside the outbox itself so that the final rename stays within one directory.
    const std::filesystem::path hidden = outbox_ / ("." + name + ".partial");
    const std::filesystem::path target = outbox_ / name;

    nlohmann::ordered_json manifest;
    manifest["kind"] = m.kind;
    // An explicit null keeps the key present when no app was registered.
    manifest["appId"] = appId_ ? nlohmann::ordered_json(*appId_) : nlohmann::ordered_json(nullptr);
    manifest["scene"] = m.scene;
    manifest["title"] = m.title;
    if (m.url)
        manifest["url"] = *m.url;
    if (m.description)
        manifest["description"] = *m.description;
    manifest["file"] = m.fileName;
    manifest["source"] = m.source;
    // Counts the bytes already read, which are the ones written below, so it matches the copy even
    // if the source has since changed.
    manifest["bytes"] = content.value().size();
    manifest["sentAt"] = utcStamp(clock_());
    const std::string manifestText = manifest.dump(2) + "\n";

    // A leftover of an earlier run that stopped half-way is not a message.
    std::filesystem::remove_all(hidden, ec);
    // From here `written` holds the first failure; the later steps are skipped once it is set, and
    // all failures meet in the single cleanup below.
    Status written = FileIO::writeNow(hidden / m.fileName, content.value());
    if (written)
        written = FileIO::writeNow(
            hidden / "message.json",
            std::span(reinterpret_cast<const std::uint8_t*>(manifestText.data()), manifestText.size()));
    if (written) {
        // The folder gets its visible name only after both files are written; renaming any earlier
        // would expose an incomplete message.
        std::filesystem::rename(hidden, target, ec);
        if (ec)
            written = IoError{"cannot rename " + hidden.string() + " to " + target.string(), ec.message()};
    }
    if (!written) {
        // Reusing ec is fine here: the rename's message was already copied into `written`.
        std::filesystem::remove_all(hidden, ec);
        fail(std::string(m.kind) + " not sent", written.error());
        return false;
    }
    return true;
}

}  // namespace rt
