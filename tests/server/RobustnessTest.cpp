// Outside input must never crash the server: random and mutated bytes go through every
// parser and every command, and each command still answers one JSON object.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "AppCommands.h"
#include "FormBody.h"
#include "GifStill.h"
#include "JpegProbe.h"
#include "RawBody.h"
#include "ServerCore.h"
#include "ServerFixtures.h"

namespace tovira::server {
namespace {

// Input source for the tests below. Every draw comes from random_, seeded once, so a failing run
// repeats with the same standard library; adding or reordering a draw changes all the input that
// follows it.
class Bytes {
public:
    explicit Bytes(unsigned seed) : random_(seed) {}

    // The length is drawn first, from 0 to maxLength inclusive, so empty input turns up as well.
    std::string random(std::size_t maxLength) {
        std::string out(std::uniform_int_distribution<std::size_t>(0, maxLength)(random_), '\0');
        // Bias towards the bytes the parsers care about so that they are reached often.
        static constexpr char interesting[] = "|separator%&=+\xFF\xD8\xD9" "GIF89a0123456789";
        // About one byte in three comes from the list, the others from the full range of 256
        // values. The - 1 keeps the literal's closing NUL out of the list.
        for (char& c : out)
            c = coin(3) ? interesting[index(sizeof interesting - 1)] : static_cast<char>(index(256));
        return out;
    }
    // Applies one to eight edits, each to the result of the one before. The argument is a copy, so
    // the caller's valid sample stays intact for the next round.
    std::string mutate(std::string bytes) {
        const int edits = 1 + static_cast<int>(index(8));
        // A cut can leave nothing, and index(0) has no valid range, so the edits end early on an
        // empty string.
        for (int i = 0; i < edits && !bytes.empty(); ++i) {
            switch (index(3)) {
            case 0: bytes[index(bytes.size())] = static_cast<char>(index(256)); break;
            // The new length is below the old one, so this shortens every time: 10 bytes become 0
            // to 9.
            case 1: bytes.resize(index(bytes.size())); break;
            default: bytes.insert(index(bytes.size()), random(16)); break;
            }
        }
        return bytes;
    }
    // The bound must be at least 1. The distribution includes both ends, hence the - 1, which
    // would wrap to the largest size_t for a bound of 0.
    std::size_t index(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_); }
    bool coin(int oneIn) { return index(static_cast<std::size_t>(oneIn)) == 0; }

private:
    std::mt19937 random_;
};

TEST(Robustness, ParsersSurviveRandomBytes) {
    Bytes bytes(1234);
    // Accepts any left part, so the splitter runs once with a check that lets everything through
    // and once with a real decode that random bytes hardly ever pass.
    const auto anyThumb = [](std::string_view) { return true; };
    for (int i = 0; i < 3000; ++i) {
        const std::string input = bytes.random(256);
        (void)FormBody::parse(input);
        (void)RawBody::splitGifUpload(input);
        (void)RawBody::splitPhotoUpload(input, anyThumb);
        (void)RawBody::splitPhotoUpload(input, [](std::string_view left) { return JpegProbe::tryDecode(left).has_value(); });
        (void)GifStill::tryMake(input);
        (void)JpegProbe::tryDecode(input);
    }
}

TEST(Robustness, DecodersSurviveMutatedPicturesAndOnlyAcceptWhatDecodes) {
    Bytes bytes(99);
    testing::GifSpec spec;
    spec.width = 24;
    spec.height = 16;
    const std::string gif = testing::makeGif(spec);
    const std::string jpeg = testing::makeJpeg(40, 30);
    for (int i = 0; i < 3000; ++i) {
        // Most of the file survives a few edits, so the decoder gets past the header far more
        // often than with random bytes. A refusal is fine, but a still that is handed out must
        // itself be a JPEG that decodes.
        auto still = GifStill::tryMake(bytes.mutate(gif));
        if (still.ok()) {
            EXPECT_TRUE(JpegProbe::tryDecode(still.value().jpeg).has_value());
        }
        (void)JpegProbe::tryDecode(bytes.mutate(jpeg));
    }
}

TEST(Robustness, EveryCommandAnswersAJsonObjectWhateverTheBody) {
    // Declared before the core, and therefore destroyed after it: the folder and the log outlive
    // the server that uses them.
    testing::TempFolder temp;
    std::ostringstream log;
    ServerOptions options;
    options.dataDir = temp.path() / "data";
    auto core = ServerCore::tryCreate(options, log);
    ASSERT_TRUE(core.ok()) << core.error();
    // A real user, so that random bodies naming uid 1 get past the sign-in check.
    const std::string mid = "mid=device";
    HttpRequest guest{"POST", "/App/getUid", "", "application/x-www-form-urlencoded", mid};
    ASSERT_EQ(core.value()->handleApp(guest).status, 200);

    Bytes bytes(7);
    // The last name, "nope", is held to the same demands as the others: status 200 and a JSON
    // object.
    const char* commands[] = {"getUid", "login", "register", "bug", "onSelectPhotoShow", "onSavePhotoShow",
                              "doDeleteRealshow", "onSelectMakes", "onSaveMake", "doDelteMotion", "nope"};
    const char* types[] = {"application/x-www-form-urlencoded", "application/octet-stream", "", "text/plain"};
    const std::string validGif = testing::gifUploadBody("1", "0", testing::makeGif());
    for (int i = 0; i < 1500; ++i) {
        const std::string command = commands[bytes.index(std::size(commands))];
        // Half of the bodies are random and half are damaged GIF uploads. The content type is
        // drawn separately, so a body often arrives under a type that does not fit it.
        std::string body = bytes.coin(2) ? bytes.random(200) : bytes.mutate(validGif);
        // One body in four gets form fields in front that name the user created above, so the code
        // behind the account check is reached too.
        if (bytes.coin(4)) body = "uid=1&id=" + bytes.random(4) + "&" + body;
        HttpRequest request{"POST", "/App/" + command, "", types[bytes.index(std::size(types))], body};
        const HttpResponse response = core.value()->handleApp(request);
        ASSERT_EQ(response.status, 200) << command;
        // With false as the last argument a parse error gives a discarded value instead of an
        // exception. That value is not an object, so the next check fails and prints the body.
        const auto reply = nlohmann::json::parse(response.body, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << command << ": " << response.body;
        ASSERT_TRUE(reply["status"].is_string()) << command;
    }
}

// Decoding is what a face upload costs, so the cost is counted in full decodes: a body
// with thousands of places to split its pictures must not buy thousands of decodes,
// and a sender without an account buys none.
TEST(Robustness, AFaceUploadCostsABoundedNumberOfPictureDecodes) {
    testing::TempFolder temp;
    std::ostringstream log;
    ServerOptions options;
    options.dataDir = temp.path() / "data";
    auto core = ServerCore::tryCreate(options, log);
    ASSERT_TRUE(core.ok()) << core.error();
    // Sends one command and returns its parsed reply. A reply that is not JSON throws here, which
    // fails the test.
    auto run = [&](const std::string& command, const std::string& type, const std::string& body) {
        HttpRequest request{"POST", "/App/" + command, "", type, body};
        return nlohmann::json::parse(core.value()->handleApp(request).body);
    };
    const std::string uid =
        std::to_string(run("getUid", "application/x-www-form-urlencoded", "mid=cost")["uid"].get<std::int64_t>());

    const std::string sep(RawBody::kSeparator);
    const std::string thumb = testing::makeJpeg(103, 103);
    const std::string face = testing::makeJpeg(128, 128);
    // Every filler picture is a place where the split could be.
    auto manySplits = [&](const std::string& left) {
        std::string pictures = left;
        for (int i = 0; i < 5000; ++i) pictures += sep + "\xFF\xD8\xFF\xD9";
        return pictures + sep + face;
    };
    // A thumbnail whose header is right but whose data stops half-way.
    const std::string brokenThumb = thumb.substr(0, thumb.size() / 2) + "\xFF\xD9";
    // One upload, the exact reply text it must get and the most full decodes it may cost. The
    // field what only labels a failure.
    struct Case {
        const char* what;
        std::string uid;
        std::string pictures;
        const char* info;
        std::uint64_t maxDecodes;
    };
    // A limit of 0 means the refusal must come before any full decode, whether the account or the
    // thumbnail's size is at fault. Broken data shows only on decoding, so that case may use the
    // whole split allowance. The valid upload holds two pictures and may cost two decodes.
    const Case cases[] = {
        {"no account", "424242", manySplits(testing::makeJpeg(200, 200)), "请先登录", 0},
        {"no account, valid pictures", "424242", thumb + sep + face, "请先登录", 0},
        {"wrong thumbnail size everywhere", uid, manySplits(testing::makeJpeg(200, 200)), "上传内容不完整", 0},
        {"right header, broken data everywhere", uid, manySplits(brokenThumb), "上传内容不完整",
         RawBody::kMaxPictureSplits},
        {"valid", uid, thumb + sep + face, "上传成功", 2},
    };
    for (const Case& c : cases) {
        // The counter keeps running across cases, so only the difference belongs to this request.
        const std::uint64_t before = JpegProbe::fullDecodes();
        const auto reply = run("onSavePhotoShow", "application/octet-stream",
                               c.uid + sep + "wface_0001" + sep + c.pictures + sep + "1");
        EXPECT_EQ(reply["info"], c.info) << c.what;
        EXPECT_LE(JpegProbe::fullDecodes() - before, c.maxDecodes) << c.what;
    }
}

TEST(Robustness, TheLogKeepsOnlyTheStartOfAnUploadsUncheckedTextParts) {
    testing::TempFolder temp;
    std::ostringstream log;
    ServerOptions options;
    options.dataDir = temp.path() / "data";
    auto core = ServerCore::tryCreate(options, log);
    ASSERT_TRUE(core.ok()) << core.error();
    // 1,048,576 digits, used for two parts of the GIF upload and three of the photo upload.
    const std::string longPart(1 << 20, '7');
    const std::string bodies[][2] = {
        {"onSaveMake", testing::gifUploadBody(longPart, longPart, testing::makeGif())},
        {"onSavePhotoShow", testing::photoUploadBody(longPart, longPart, testing::makeJpeg(103, 103),
                                                     testing::makeJpeg(64, 64), longPart)},
    };
    for (const auto& [command, body] : bodies) {
        HttpRequest request{"POST", "/App/" + command, "", "application/octet-stream", body};
        EXPECT_EQ(nlohmann::json::parse(core.value()->handleApp(request).body)["status"], "n") << command;
    }
    // The limit covers both requests together, so even one long part logged in full would break
    // it.
    EXPECT_LT(log.str().size(), 4096u);
}

}  // namespace
}  // namespace tovira::server
