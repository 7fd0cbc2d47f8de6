/*
 * Feeds literal inputs to the request parsers, login checks, path rules and page builder, and
 * compares the exact results. The upload tests build a body with a fixture helper and split it
 * again, so helper and splitter must agree on the field order and the separator. Nearly everything
 * runs in memory; only the FileTree opening test needs a real folder on disk. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>

#include "FileTree.h"
#include "FormBody.h"
#include "LoginRules.h"
#include "MicroPage.h"
#include "RawBody.h"
#include "ServerFixtures.h"

namespace tovira::server {
namespace {

using testing::TempFolder;
using testing::writeFile;

TEST(FormBody, DecodesPercentEscapesPlusAsSpaceAndKeepsTheLastOfRepeatedNames) {
    // The escapes are UTF-8 bytes: %E4%BD%A0 gives 你, the plus a space, %E5%A5%BD gives 好 and %0A
    // a newline. The pair "=skip" has no name and is dropped, while "bare" counts as present
    // without an equals sign. Because get returns an empty string for an absent name too, only has
    // can tell "empty" from "absent".
    const FormBody form = FormBody::parse("email=a%40b.cn&content=%E4%BD%A0+%E5%A5%BD%0Aline&x=1&x=2&empty=&=skip&bare");
    EXPECT_EQ(form.get("email"), "a@b.cn");
    EXPECT_EQ(form.get("content"), "你 好\nline");
    EXPECT_EQ(form.get("x"), "2");
    EXPECT_TRUE(form.has("empty"));
    EXPECT_EQ(form.get("empty"), "");
    EXPECT_TRUE(form.has("bare"));
    EXPECT_FALSE(form.has(""));
    EXPECT_EQ(form.get("absent"), "");
}

TEST(FormBody, KeepsMalformedEscapesAsWritten) {
    EXPECT_EQ(FormBody::percentDecode("100%"), "100%");
    // An escape needs two hex digits: "%zz" has none and "%4" ends after one, so both stay as they
    // are.
    EXPECT_EQ(FormBody::percentDecode("%zz%4"), "%zz%4");
    // A plus that comes from %2b must stay a plus and not become a space.
    EXPECT_EQ(FormBody::percentDecode("%41%2b"), "A+");
}

TEST(RawBody, GifUploadKeepsEveryByteAfterTheSecondSeparatorEvenASeparator) {
    const std::string gif = "GIF89a|separator|tail";
    const std::string body = testing::gifUploadBody("12", "0", gif);
    const auto parts = RawBody::splitGifUpload(body);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->uid, "12");
    EXPECT_EQ(parts->price, "0");
    EXPECT_EQ(parts->gif, gif);
    // Two separators are required; with one, there is no telling the price from the picture.
    EXPECT_FALSE(RawBody::splitGifUpload("12|separator|0"));
}

TEST(RawBody, PhotoUploadSplitsThePicturesWhereAJpegEndsAndTheNextBegins) {
    // The thumbnail holds a separator that is not between JPEG markers; it must be skipped.
    const std::string thumb = "\xFF\xD8thumb|separator|inside\xFF\xD9";
    // The literal is cut after \xD8 because a hex escape takes in every hex digit that follows,
    // and f, a, c and e are all hex digits. The separator inside has a start marker after it but
    // no end marker before it, so it is no boundary.
    const std::string face = "\xFF\xD8" "face|separator|\xFF\xD8" "x\xFF\xD9";
    const std::string body = testing::photoUploadBody("7", "wface_0003", thumb, face, "2");
    const auto parts = RawBody::splitPhotoUpload(body, [](std::string_view) { return true; });
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->uid, "7");
    EXPECT_EQ(parts->faceCode, "wface_0003");
    EXPECT_EQ(parts->thumbnail, thumb);
    EXPECT_EQ(parts->face, face);
    EXPECT_EQ(parts->mode, "2");
}

TEST(RawBody, PhotoUploadTakesTheFirstCandidateTheThumbnailCheckAccepts) {
    // This thumbnail contains a full boundary of its own, end marker, separator, start marker, so
    // the body offers two places to split. At the first, the left part holds only "one" and the
    // check rejects it; at the second it also holds "two" and is accepted.
    const std::string thumb = "\xFF\xD8one\xFF\xD9|separator|\xFF\xD8two\xFF\xD9";
    const std::string face = "\xFF\xD8" "face\xFF\xD9";
    const std::string body = testing::photoUploadBody("7", "c", thumb, face, "1");
    const auto parts =
        RawBody::splitPhotoUpload(body, [](std::string_view left) { return left.find("two") != left.npos; });
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->thumbnail, thumb);
    EXPECT_EQ(parts->face, face);
    // When every candidate is rejected the whole upload fails; there is no fallback to the first
    // boundary.
    EXPECT_FALSE(RawBody::splitPhotoUpload(body, [](std::string_view) { return false; }));
}

TEST(RawBody, PhotoUploadWithMissingPartsIsRefused) {
    // Accepts every thumbnail, so each refusal below comes from the layout of the body alone. The
    // last body has all its separators but only one picture.
    const auto any = [](std::string_view) { return true; };
    for (const char* body : {"", "7", "7|separator|c", "7|separator|c|separator|1",
                             "7|separator|c|separator|\xFF\xD8x\xFF\xD9|separator|1"})
        EXPECT_FALSE(RawBody::splitPhotoUpload(body, any)) << body;
}

TEST(LoginRules, EmailCheckAgreesWithTheClientsUnanchoredPattern) {
    const std::regex pattern(R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)");
    const char* cases[] = {"a@b.c",          "x a@b.c y",  "a@b",          "@b.c",        "a@.c",
                           "a@b.",           "a.b@c-d.e",  "a@b-.c",       "a@b..c",      "a+b@c.d.e",
                           "名字@b.c",       "a@b-c",      "a@@b.c",       "a@b@c.d",     "a_b@c_d.e_f",
                           "-a@b.c",         "a@b.-c",     "a@-b.c",       "",            "13800138000",
                           "a@b-c.d-e.f",    "..a@b.c",    "a@b.c\xE4",    "a@b.\xE4",    "a @b.c"};
    for (const char* text : cases)
        EXPECT_EQ(LoginRules::containsEmail(text), std::regex_search(text, pattern)) << text;
}

TEST(LoginRules, PhoneNumbersAreExactlyElevenDigitsAndLengthsCountCharacters) {
    EXPECT_TRUE(LoginRules::isPhoneNumber("13800138000"));
    EXPECT_FALSE(LoginRules::isPhoneNumber("1380013800"));
    EXPECT_FALSE(LoginRules::isPhoneNumber("138001380001"));
    EXPECT_FALSE(LoginRules::isPhoneNumber("1380013800a"));
    // Each Chinese character takes three bytes in UTF-8, so these nine bytes count as five
    // characters.
    EXPECT_EQ(LoginRules::characterCount("小明abc"), 5u);
    EXPECT_EQ(LoginRules::characterCount(""), 0u);
}

TEST(FileTree, RefusesUnsafeRelativePaths) {
    // Empty segments, as in "a//b" and "a/", are refused, and so is a segment that starts with a
    // dot, wherever it stands in the path.
    for (const char* path : {"", "/etc/passwd", "../x", "a/../b", "a/./b", "a//b", "a/", ".hidden", "a/.part-1",
                             "a\\b", "..", "."})
        EXPECT_FALSE(FileTree::isSafeRelativePath(path)) << path;
    // The explicit length keeps the zero byte in the view; built from the pointer alone, it would
    // end after "a".
    EXPECT_FALSE(FileTree::isSafeRelativePath(std::string_view("a\0b", 3)));
    EXPECT_TRUE(FileTree::isSafeRelativePath("assets/w/model/wface_0001.m3d"));
}

TEST(FileTree, OpensFilesInsideAndRefusesSymbolicLinksThatLeaveTheFolder) {
    TempFolder temp;
    const auto root = temp.path() / "root";
    // Must run before the links are made: create_symlink does not create the missing folder "a".
    writeFile(root / "a/inside.txt", "inside");
    writeFile(temp.path() / "outside.txt", "outside");
    std::filesystem::create_symlink(temp.path() / "outside.txt", root / "a/out-link.txt");
    // Leads to the parent of root, where outside.txt really exists, so the refusal below is due to
    // the link and not to a missing file.
    std::filesystem::create_symlink(temp.path(), root / "a/out-dir");
    std::filesystem::create_symlink(root / "a/inside.txt", root / "in-link.txt");
    std::filesystem::create_directories(root / "dir");
    // Opening a FIFO for reading normally blocks until a writer appears, so tryOpen has to refuse
    // it without waiting. The assertion makes sure that the pipe exists, as a missing one would be
    // refused as well.
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0644), 0);
    const FileTree tree(root);

    auto inside = tree.tryOpen("a/inside.txt");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->tryReadAll(), "inside");
    // Links as such are allowed; what counts is that the target lies inside root.
    EXPECT_TRUE(tree.tryOpen("in-link.txt"));
    EXPECT_FALSE(tree.tryOpen("a/out-link.txt"));
    EXPECT_FALSE(tree.tryOpen("a/out-dir/outside.txt"));
    EXPECT_FALSE(tree.tryOpen("dir"));
    EXPECT_FALSE(tree.tryOpen("pipe"));
    EXPECT_FALSE(tree.tryOpen("missing.txt"));
}

TEST(MicroPage, ShowsOnlyAddressesUnderTheAssetBase) {
    const std::string base = "http://127.0.0.1:18081/";
    EXPECT_EQ(MicroPage::pictureAddress("src=http://127.0.0.1:18081/upload/gif/1/5_ab.gif", base),
              "http://127.0.0.1:18081/upload/gif/1/5_ab.gif");
    EXPECT_EQ(MicroPage::pictureAddress("src=http://[::1]:18081/upload/gif/1/5_ab.gif", "http://[::1]:18081/"),
              "http://[::1]:18081/upload/gif/1/5_ab.gif");
    // The address must have something after the base, no parent segments and no markup. In the
    // last case the markup sits in a second parameter, and the result is empty rather than the
    // address cut at the ampersand.
    for (const char* query : {"", "src=", "src=http://evil.example/x.gif", "src=javascript:alert(1)",
                              "src=http://127.0.0.1:18081/x.gif\"><script>alert(1)</script>",
                              "src=http://127.0.0.1:18081/", "src=http://127.0.0.1:18081/a/../../x.gif",
                              "src=http://127.0.0.1:18081/x.gif&y=<b>"}) {
        EXPECT_EQ(MicroPage::pictureAddress(query, base), "") << query;
        // A refused address must leave no picture tag at all in the page, not one with an empty
        // source.
        EXPECT_EQ(MicroPage::render(query, base).find("<img"), std::string::npos) << query;
        EXPECT_EQ(MicroPage::render(query, base).find("<script"), std::string::npos) << query;
    }
}

}  // namespace
}  // namespace tovira::server
