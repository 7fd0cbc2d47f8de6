/*
 * Checks an outbox that stands in for a messenger app by writing each send as a numbered folder
 * with a manifest and a copy of the file. Tests build it over a temporary folder with a mode and,
 * where times are compared, a fixed clock. They register or send, then read back folder names,
 * file bytes and JSON. Results depend on earlier state: the next number comes from the folders
 * already there, and the app id from an earlier registration.
 */
#include "runtime/device/MessengerOutbox.h"

#include "runtime/io/FileIO.h"
#include "tests/runtime/io/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;
using rt::test::readText;
using Mode = rt::MessengerOutbox::Mode;

// 2026-03-04 05:06:07.089 UTC.
rt::WallClock fixedClock()
{
    // Milliseconds since the epoch; the last three digits, 089, are the fraction expected in the
    // written times.
    return [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1772600767089)); };
}

void writeText(const fs::path& file, const std::string& text)
{
    // An ofstream does not create folders, so the parents are made first.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Lists the names in a folder, hidden ones included, so a leftover partial folder would show up.
// With the error code, a folder that does not exist gives an empty set instead of throwing, which
// the tests of failed sends rely on.
std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

class MessengerOutboxTest : public ::testing::Test {
protected:
    // Declared first because the two paths below are built from it.
    rt::test::TempDir home;
    fs::path outbox = home / "outbox";
    fs::path source = home / "temp.png";
};

TEST_F(MessengerOutboxTest, EachKindOfSendWritesItsManifestAndACopyOfItsFile)
{
    struct Case {
        const char* kind;
        const char* copy;
        // The source path changes with the temporary folder, so the loop adds it to the expected
        // object.
        nlohmann::json expected;  // besides "source"
    };
    // The 5 bytes are the length of the content written below, and sentAt comes from the fixed
    // clock in UTC. The emoticon's title is the caller's own text, so its different hour is kept
    // as given.
    const Case cases[] = {
        {"emoticon", "emoticon.gif",
         {{"kind", "emoticon"}, {"appId", "wx42"}, {"scene", 0}, {"title", "2026-03-04 06:06:07"},
          {"file", "emoticon.gif"}, {"bytes", 5}, {"sentAt", "2026-03-04T05:06:07.089Z"}}},
        {"link", "thumb.png",
         {{"kind", "link"}, {"appId", "wx42"}, {"scene", 1}, {"title", "看我的"}, {"url", "http://h/Micro/index.html?id=3"},
          {"description", "看我的"}, {"file", "thumb.png"}, {"bytes", 5}, {"sentAt", "2026-03-04T05:06:07.089Z"}}},
        {"image", "image.png",
         {{"kind", "image"}, {"appId", "wx42"}, {"scene", 1}, {"title", "Lumaro"}, {"file", "image.png"}, {"bytes", 5},
          {"sentAt", "2026-03-04T05:06:07.089Z"}}},
    };
    for (const Case& c : cases) {
        // A new outbox for each case, so each message gets number 000001.
        rt::test::TempDir fresh;
        const fs::path box = fresh / "outbox";
        const fs::path file = fresh / "picked.bin";
        // The length is passed because the text contains a zero byte; without it the string would
        // end after "a".
        writeText(file, std::string("a\0b\nc", 5));
        rt::MessengerOutbox messenger(box, Mode::Installed, fixedClock());
        ASSERT_TRUE(messenger.registerApp("wx42"));

        const std::string kind = c.kind;
        bool sent = false;
        if (kind == "emoticon")
            sent = messenger.sendEmoticon(file.string(), "2026-03-04 06:06:07", 0);
        else if (kind == "link")
            sent = messenger.sendLink(file.string(), "http://h/Micro/index.html?id=3", "看我的", "看我的", 1);
        else
            sent = messenger.sendImage(file.string(), "Lumaro", 1);
        ASSERT_TRUE(sent) << kind;

        const fs::path folder = box / ("000001-" + kind);
        EXPECT_EQ(entries(folder), (std::set<std::string>{"message.json", c.copy})) << kind;
        EXPECT_EQ(readText(folder / c.copy), std::string("a\0b\nc", 5)) << kind;
        nlohmann::json expected = c.expected;
        expected["source"] = file.string();
        // Compared as parsed JSON, so key order and spacing do not matter here.
        EXPECT_EQ(nlohmann::json::parse(readText(folder / "message.json")), expected) << kind;
    }
}

TEST_F(MessengerOutboxTest, RegistrationsAreAppendedOneLineEach)
{
    rt::MessengerOutbox messenger(outbox, Mode::Installed, fixedClock());
    EXPECT_TRUE(messenger.registerApp("wx1"));
    EXPECT_TRUE(messenger.registerApp("wx2"));
    // Compared as raw text: one object per line, with the second call appended to the first.
    EXPECT_EQ(readText(outbox / "registrations.jsonl"),
              "{\"appId\":\"wx1\",\"at\":\"2026-03-04T05:06:07.089Z\"}\n"
              "{\"appId\":\"wx2\",\"at\":\"2026-03-04T05:06:07.089Z\"}\n");
}

TEST_F(MessengerOutboxTest, ASendBeforeAnyRegistrationCarriesANullAppId)
{
    writeText(source, "png");
    rt::MessengerOutbox messenger(outbox, Mode::Installed, fixedClock());
    // Registration is not a precondition: the send succeeds without an app id.
    ASSERT_TRUE(messenger.sendImage(source.string(), "Lumaro", 0));
    EXPECT_TRUE(nlohmann::json::parse(readText(outbox / "000001-image" / "message.json"))["appId"].is_null());
}

TEST_F(MessengerOutboxTest, MessagesAreNumberedOneAboveTheHighestPresent)
{
    // The highest number counts, not the number of folders or the first gap: with 7 and 2 present,
    // the next is 8.
    fs::create_directories(outbox / "000007-link");
    fs::create_directories(outbox / "000002-image");
    fs::create_directories(outbox / "notes");
    fs::create_directories(outbox / ".000099-image.partial");  // hidden: not a message
    writeText(outbox / "12345-image", "");                       // five digits: not a message
    writeText(source, "png");
    rt::MessengerOutbox messenger(outbox, Mode::Installed);

    ASSERT_TRUE(messenger.sendImage(source.string(), "Lumaro", 0));
    // The sequence is shared by all kinds and takes in the message just written, so this one is 9.
    ASSERT_TRUE(messenger.sendEmoticon(source.string(), "t", 0));
    EXPECT_TRUE(fs::is_directory(outbox / "000008-image"));
    EXPECT_TRUE(fs::is_directory(outbox / "000009-emoticon"));
}

TEST_F(MessengerOutboxTest, TheCopyIsTakenWithinTheCallSoALaterWriteOfTheSourceLeavesItAlone)
{
    rt::MessengerOutbox messenger(outbox, Mode::Installed);
    writeText(source, "first");
    ASSERT_TRUE(messenger.sendLink(source.string(), "u", "t", "d", 0));
    // Rewritten between the sends. If the outbox kept only the path or copied later, the first
    // message would hold "second!" too.
    writeText(source, "second!");
    ASSERT_TRUE(messenger.sendLink(source.string(), "u", "t", "d", 0));

    EXPECT_EQ(readText(outbox / "000001-link" / "thumb.png"), "first");
    EXPECT_EQ(readText(outbox / "000002-link" / "thumb.png"), "second!");
    // The size follows the new content: "second!" has 7 bytes.
    EXPECT_EQ(nlohmann::json::parse(readText(outbox / "000002-link" / "message.json"))["bytes"], 7);
}

TEST_F(MessengerOutboxTest, AMessageIsFilledUnderAHiddenNameAndOnlyTheFinishedFolderIsLeft)
{
    // A half-written folder left by a run that stopped during a send.
    writeText(outbox / ".000001-image.partial" / "image.png", "stale");
    writeText(source, "png");
    rt::MessengerOutbox messenger(outbox, Mode::Installed);

    // The hidden folder is not counted, so this message is also number 1 and meets the leftover of
    // the same number and kind. The stale content must not end up in it.
    ASSERT_TRUE(messenger.sendImage(source.string(), "Lumaro", 0));
    // The listing shows hidden names as well, so a single entry proves that the partial folder is
    // gone.
    EXPECT_EQ(entries(outbox), (std::set<std::string>{"000001-image"}));
    EXPECT_EQ(readText(outbox / "000001-image" / "image.png"), "png");
}

TEST_F(MessengerOutboxTest, AnUnreadableSourceOrAnUnwritableOutboxGivesFalseAndNoFolder)
{
    writeText(source, "png");
    struct Case {
        const char* name;
        fs::path box;
        fs::path file;
    };
    writeText(home / "plain-file", "");
    // A file that does not exist, a path that is a folder and not a file, and an outbox that
    // cannot be created because its parent is a plain file.
    const Case cases[] = {
        {"missing source", outbox, home / "absent.png"},
        {"source is a folder", outbox, home.path()},
        {"outbox under a file", home / "plain-file" / "outbox", source},
    };
    for (const Case& c : cases) {
        rt::MessengerOutbox messenger(c.box, Mode::Installed);
        EXPECT_FALSE(messenger.sendImage(c.file.string(), "Lumaro", 0)) << c.name;
        EXPECT_FALSE(messenger.sendLink(c.file.string(), "u", "t", "d", 1)) << c.name;
        EXPECT_FALSE(messenger.sendEmoticon(c.file.string(), "t", 0)) << c.name;
        // A failed send leaves neither a numbered folder nor a hidden partial one. In the last
        // case the outbox itself cannot exist, and the listing is empty for that reason.
        EXPECT_TRUE(entries(c.box).empty()) << c.name;
    }
}

TEST_F(MessengerOutboxTest, TheModeStandsInForTheDevice)
{
    struct Case {
        Mode mode;
        bool supported, installed, registered, sent;
    };
    // NotInstalled still accepts a registration but sends nothing; Unsupported refuses both.
    const Case cases[] = {
        {Mode::Installed, true, true, true, true},
        {Mode::NotInstalled, true, false, true, false},
        {Mode::Unsupported, false, false, false, false},
    };
    writeText(source, "png");
    for (const Case& c : cases) {
        rt::test::TempDir fresh;
        const fs::path box = fresh / "outbox";
        rt::MessengerOutbox messenger(box, c.mode);
        EXPECT_EQ(messenger.isSupported(), c.supported);
        EXPECT_EQ(messenger.isInstalled(), c.installed);
        EXPECT_EQ(messenger.registerApp("wx"), c.registered);
        // What is on disk must agree with the returned value: a refused registration or send
        // writes nothing.
        EXPECT_EQ(fs::exists(box / "registrations.jsonl"), c.registered);
        EXPECT_EQ(messenger.sendImage(source.string(), "Lumaro", 0), c.sent);
        EXPECT_EQ(fs::exists(box / "000001-image"), c.sent);
    }
}

TEST(MessengerOutboxModeTest, ModesAreParsedFromTheirSettingText)
{
    EXPECT_EQ(rt::MessengerOutbox::parseMode("installed"), Mode::Installed);
    EXPECT_EQ(rt::MessengerOutbox::parseMode("not-installed"), Mode::NotInstalled);
    EXPECT_EQ(rt::MessengerOutbox::parseMode("unsupported"), Mode::Unsupported);
    // The match is exact, so a capital letter is enough to give no mode, and the caller can tell
    // an unknown setting from a valid one.
    EXPECT_EQ(rt::MessengerOutbox::parseMode("Installed"), std::nullopt);
    EXPECT_EQ(rt::MessengerOutbox::parseMode(""), std::nullopt);
}

}  // namespace
