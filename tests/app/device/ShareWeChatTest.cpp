/*
 * Checks how ShareWeChat registers, sends and reports to the user. Most tests put a FakeMessenger
 * into App before constructing the share object, since the constructor already asks for support
 * and registers the app id; they then clear that call and look at what a send adds. Link and image
 * sends pass their picture through one shared file, temp.png in the storage folder, while an
 * emoticon send passes on the path it was given. The outbox tests swap the fake for a
 * MessengerOutbox and read the folders it writes.
 */
#include "app/share/ShareWeChat.h"

#include "tests/app/device/DeviceFacadeFixture.h"

#include "runtime/device/MessengerOutbox.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using rt::test::readText;
using tovira::ShareWeChat;
using tovira::testing::FakeMessenger;

constexpr const char* kNotInstalled = "您的设备没有安装微信";
constexpr const char* kSent = "链接微信成功，即将跳转";
constexpr const char* kFailed = "分享失败";

// The colour of pixel (0, 0) of a PNG file, as 0xRRGGBB.
std::uint32_t firstPixel(const fs::path& png)
{
    // A file that cannot be read or decoded gives 0xDEAD, which matches none of the colours
    // expected here, so the comparison fails instead of the helper crashing.
    const rt::Result<rt::Bytes> bytes = rt::FileIO::readNow(png);
    if (!bytes)
        return 0xDEAD;
    const auto image = rt::decodeImage(bytes.value());
    if (!image)
        return 0xDEAD;
    const std::uint8_t* p = image->pixel(0, 0);
    // The bytes 255, 0, 0 become 0xFF0000; alpha is left out.
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Sets the local time zone for the test and puts the previous one back.
class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv. An unset
        // TZ leaves previous_ empty, and the destructor then removes the variable instead of
        // setting it to an empty text.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

class ShareWeChatTest : public tovira::testing::DeviceFacadeFixture {
protected:
    void SetUp() override
    {
        // The base goes first; its TearDown also lets go of the fake put into App here.
        DeviceFacadeFixture::SetUp();
        tovira::App::settings.wechatAppId = "wx-test-app";
        tovira::App::messenger = fake;
    }

    fs::path temp() const { return home / "storage" / "temp.png"; }

    std::shared_ptr<FakeMessenger> fake = std::make_shared<FakeMessenger>();
    // Opaque ARGB pictures of different colours, so the first pixel of a PNG tells which of the
    // two was written.
    rt::BitmapData red{4, 3, false, 0xFFFF0000};
    rt::BitmapData blue{5, 2, false, 0xFF0000FF};
};

using Sender = void (*)(ShareWeChat&, const rt::BitmapData&);
// One kind of send under a common signature. The lambdas below capture nothing, which lets them
// convert to the plain function pointer; the emoticon one ignores the picture.
struct Send {
    const char* name;
    Sender send;
};
const Send kSends[] = {
    {"emoticon", [](ShareWeChat& s, const rt::BitmapData&) { s.sendEmoticonMessage("/docs/share.gif"); }},
    {"link", [](ShareWeChat& s, const rt::BitmapData& b) { s.sendLinkMessage(b, "http://h/p", "T", "D", 1); }},
    {"image", [](ShareWeChat& s, const rt::BitmapData& b) { s.sendImageMessage(b, "http://h/p", "Lumaro", "D", 1); }},
};

TEST_F(ShareWeChatTest, MakingItRegistersTheAppIdWithoutAToast)
{
    ShareWeChat share;
    ASSERT_EQ(fake->calls.size(), 1u);
    EXPECT_EQ(fake->calls[0].op, "register");
    EXPECT_EQ(fake->calls[0].args, std::vector<std::string>{"wx-test-app"});
    EXPECT_TRUE(toasts().empty());
}

TEST_F(ShareWeChatTest, OnAnUnsupportedDeviceItSaysSoOnceAndDoesNotRegister)
{
    fake->supported = false;
    fake->installed = false;
    ShareWeChat share;
    // This toast comes from the constructor. The send below adds only the not-installed toast, so
    // the first text still appears once.
    EXPECT_EQ(toasts(), std::vector<std::string>{"not support device"});
    EXPECT_TRUE(fake->calls.empty());

    share.sendImageMessage(red, "", "Lumaro", "", 0);
    EXPECT_EQ(toasts(), (std::vector<std::string>{"not support device", kNotInstalled}));
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(ShareWeChatTest, WithoutWeChatEverySendSaysSoAndLeavesTempPngAlone)
{
    fake->installed = false;
    for (const Send& s : kSends) {
        // Marks the file with known content, so that a send which wrote its picture before asking
        // for the messenger would be noticed.
        ASSERT_TRUE(rt::FileIO::writeNow(temp(), std::vector<std::uint8_t>{'o', 'l', 'd'}));
        ShareWeChat share;
        // Drops the registration made by the constructor; only the send is to be judged.
        fake->calls.clear();
        driver.stage->removeChildren();

        s.send(share, red);
        EXPECT_EQ(toasts(), std::vector<std::string>{kNotInstalled}) << s.name;
        EXPECT_TRUE(fake->calls.empty()) << s.name;
        EXPECT_EQ(readText(temp()), "old") << s.name;
    }
}

TEST_F(ShareWeChatTest, TheToastTellsWhetherTheMessengerTookTheSend)
{
    for (const bool answer : {true, false}) {
        for (const Send& s : kSends) {
            ShareWeChat share;
            // Cleared after construction, so nothing the constructor shows or traces is counted.
            // On the last two passes the fake refuses the registration too, because answer is
            // still false from the pass before.
            driver.stage->removeChildren();
            traces.clear();
            fake->answer = answer;

            s.send(share, red);
            EXPECT_EQ(toasts(), std::vector<std::string>{answer ? kSent : kFailed}) << s.name << " " << answer;
            // A refused send must leave a trace line and an accepted one must leave none.
            EXPECT_EQ(traces.empty(), answer) << s.name << " " << answer;
        }
    }
}

TEST_F(ShareWeChatTest, ItsToastHasTheStandardLook)
{
    ShareWeChat share;
    share.sendEmoticonMessage("/docs/share.gif");
    ASSERT_EQ(driver.stage->numChildren(), 1);
    auto* box = dynamic_cast<rt::Sprite*>(driver.stage->childAt(0));
    ASSERT_NE(box, nullptr);
    auto* field = dynamic_cast<rt::TextField*>(box->childAt(0));
    ASSERT_NE(field, nullptr);
    const rt::TextFormat f = field->formatAt(0);
    EXPECT_EQ(f.font, "Arial");
    EXPECT_EQ(f.size, 40.0);
    EXPECT_EQ(f.color, 0xFFFFFFu);
    // The toast's middle sits 300 below the middle of the 960 high stage: 480 + 300 = 780.
    EXPECT_NEAR(box->y() + box->height() / 2, 480 + 300, 1e-6);

    driver.frames(119);  // 1983 ms: still fully shown
    EXPECT_DOUBLE_EQ(box->alpha(), 1.0);
    // That makes 140 frames, about 2333 ms, by which time the toast has faded and left the stage.
    driver.frames(21);
    EXPECT_EQ(driver.stage->numChildren(), 0);
}

TEST_F(ShareWeChatTest, LinkAndPictureSendTheAbsolutePathOfTempPngHoldingTheirPicture)
{
    ShareWeChat share;
    fake->calls.clear();
    share.sendLinkMessage(red, "http://h/Micro/index.html?id=3", "看", "看看", 1);
    // The address and the description are accepted but not passed on; the recorded arguments below
    // are just the path and the title.
    share.sendImageMessage(blue, "http://h/ignored", "Lumaro", "ignored", 0);

    const std::string path = fs::absolute(temp()).string();
    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].op, "link");
    EXPECT_EQ(fake->calls[0].args, (std::vector<std::string>{path, "http://h/Micro/index.html?id=3", "看", "看看"}));
    EXPECT_EQ(fake->calls[0].scene, 1);
    EXPECT_EQ(fake->calls[1].op, "image");
    EXPECT_EQ(fake->calls[1].args, (std::vector<std::string>{path, "Lumaro"}));
    EXPECT_EQ(fake->calls[1].scene, 0);
    // Both sends wrote the same file, so it now holds the later, blue picture.
    EXPECT_EQ(firstPixel(temp()), 0x0000FFu);
}

TEST_F(ShareWeChatTest, EmoticonsGoToAChatTitledWithTheLocalTimeOfTheSend)
{
    // The POSIX sign runs against the usual one: XYZ-2 is UTC+2, so 05:06:07 UTC is shown as
    // 07:06:07.
    TimeZone tz("XYZ-2");  // two hours east of UTC, no summer time
    auto now = std::make_shared<std::chrono::system_clock::time_point>(
        std::chrono::system_clock::time_point(std::chrono::seconds(1772600767)));  // 2026-03-04 05:06:07 UTC
    // The lambda shares the time point with the test, which can therefore move the clock after the
    // share object is made.
    ShareWeChat share([now] { return *now; });
    fake->calls.clear();

    share.sendEmoticonMessage("/home/u/documents/share.gif");
    *now += std::chrono::minutes(1);
    // The title moves on by the same minute, which shows that the clock is read at each send and
    // not once at construction.
    share.sendEmoticonMessage("/home/u/documents/share.gif");

    ASSERT_EQ(fake->calls.size(), 2u);
    EXPECT_EQ(fake->calls[0].args, (std::vector<std::string>{"/home/u/documents/share.gif", "2026-03-04 07:06:07"}));
    EXPECT_EQ(fake->calls[1].args[1], "2026-03-04 07:07:07");
    EXPECT_EQ(fake->calls[0].scene, 0);
    EXPECT_EQ(fake->calls[1].scene, 0);
    // An emoticon travels by its own path, so no temp.png is made.
    EXPECT_FALSE(fs::exists(temp()));
}

TEST_F(ShareWeChatTest, WhenTempPngCannotBeWrittenNothingIsSent)
{
    // An ordinary file takes the place of the storage folder, so no temp.png can be created
    // beneath it.
    std::ofstream(home / "plain-file") << "";
    tovira::App::paths = std::make_shared<const rt::Paths>(home / "documents", home / "plain-file", home / "package");
    ShareWeChat share;
    fake->calls.clear();

    share.sendLinkMessage(red, "u", "t", "d", 0);
    share.sendImageMessage(red, "u", "t", "d", 0);
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_EQ(toasts(), (std::vector<std::string>{kFailed, kFailed}));
    // One trace for each failed send, and the first names the path that could not be written.
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_NE(traces[0].find("plain-file"), std::string::npos) << traces[0];
}

class ShareWeChatOutboxTest : public ShareWeChatTest {
protected:
    fs::path outbox() const { return home / "storage" / "outbox"; }
    nlohmann::json message(const std::string& folder) const
    {
        return nlohmann::json::parse(readText(outbox() / folder / "message.json"));
    }
};

TEST_F(ShareWeChatOutboxTest, TwoLinkSendsKeepTheirOwnThumbnailsAndTempPngHoldsTheSecond)
{
    // Takes the fake's place before the share object exists, so that the registration reaches the
    // outbox and its app id ends up in the messages.
    tovira::App::messenger = std::make_shared<rt::MessengerOutbox>(outbox(), rt::MessengerOutbox::Mode::Installed);
    ShareWeChat share;
    share.sendLinkMessage(red, "http://h/a", "A", "A", 0);
    share.sendLinkMessage(blue, "http://h/b", "B", "B", 1);

    EXPECT_EQ(firstPixel(temp()), 0x0000FFu);
    // The outbox keeps its own copy under a running number and the kind of message. The first
    // thumbnail therefore stays red although temp.png has since been overwritten with blue.
    EXPECT_EQ(firstPixel(outbox() / "000001-link" / "thumb.png"), 0xFF0000u);
    EXPECT_EQ(firstPixel(outbox() / "000002-link" / "thumb.png"), 0x0000FFu);
    EXPECT_EQ(message("000001-link")["url"], "http://h/a");
    EXPECT_EQ(message("000002-link")["scene"], 1);
    EXPECT_EQ(message("000002-link")["appId"], "wx-test-app");
    EXPECT_EQ(toasts(), (std::vector<std::string>{kSent, kSent}));
}

TEST_F(ShareWeChatOutboxTest, APictureMessageCarriesNeitherAddressNorDescription)
{
    tovira::App::messenger = std::make_shared<rt::MessengerOutbox>(outbox(), rt::MessengerOutbox::Mode::Installed);
    ShareWeChat share;
    share.sendImageMessage(red, "http://h/ignored", "Lumaro", "ignored", 1);

    const nlohmann::json m = message("000001-image");
    EXPECT_EQ(m["kind"], "image");
    EXPECT_EQ(m["title"], "Lumaro");
    EXPECT_EQ(m["scene"], 1);
    EXPECT_FALSE(m.contains("url"));
    EXPECT_FALSE(m.contains("description"));
    EXPECT_EQ(m["source"], fs::absolute(temp()).string());
    // Compares the full file contents, so the outbox must have copied the PNG unchanged.
    EXPECT_EQ(readText(outbox() / "000001-image" / "image.png"), readText(temp()));
}

TEST_F(ShareWeChatOutboxTest, AnUnsupportedDesktopRegistersNothingAndSendsNothing)
{
    tovira::App::messenger = std::make_shared<rt::MessengerOutbox>(outbox(), rt::MessengerOutbox::Mode::Unsupported);
    ShareWeChat share;
    share.sendImageMessage(red, "", "Lumaro", "", 0);
    share.sendEmoticonMessage("/docs/share.gif");

    EXPECT_EQ(toasts(), (std::vector<std::string>{"not support device", kNotInstalled, kNotInstalled}));
    // Neither the registration nor a send may create even the folder, and the refused picture send
    // must not write temp.png.
    EXPECT_FALSE(fs::exists(outbox()));
    EXPECT_FALSE(fs::exists(temp()));
}

}  // namespace
