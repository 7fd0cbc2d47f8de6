/*
 * Tests reading and writing of files, both through a FileIO object whose completions arrive on the
 * loop and through the direct calls readNow and writeNow. The asynchronous tests therefore pump
 * the loop until the completion they wait for has set a local variable. Each test works in its own
 * temporary folder.
 */
#include "runtime/io/FileIO.h"

#include "LoopPump.h"
#include "TempDir.h"

#include "runtime/core/Clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

rt::Bytes bytesOf(const std::string& s) { return rt::Bytes(s.begin(), s.end()); }

// The clock comes before the loop because the loop is built from it, and members are initialised
// in the order they are declared.
struct FileIOFixture : ::testing::Test {
    rt::SteadyClock clock;
    rt::Loop loop{clock};
    rt::test::TempDir dir;
};

TEST_F(FileIOFixture, AWriteMakesMissingFoldersAndTheReadGivesTheBytesBack)
{
    rt::FileIO io(loop);
    const auto file = dir / "a/b/c/record.bin";
    std::optional<rt::Status> written;
    std::optional<rt::Result<rt::Bytes>> read;
    // The read is issued without waiting for the write. Waiting for the read alone and then
    // checking the write shows that the two ran in the order issued.
    io.writeFile(file, bytesOf("hello\0world"), [&](rt::Status s) { written = s; });
    io.readFile(file, [&](rt::Result<rt::Bytes> r) { read = std::move(r); });
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return read.has_value(); }));
    ASSERT_TRUE(written && written->ok());
    ASSERT_TRUE(read->ok());
    EXPECT_EQ(read->value(), bytesOf("hello\0world"));
}

TEST_F(FileIOFixture, TwoWritesBackToBackLeaveTheSecondContentAndNoTemporaryFiles)
{
    rt::FileIO io(loop);
    const auto file = dir / "twice.txt";
    int done = 0;
    // The first content is far longer than the second, so a write that finished late or left a
    // tail behind would show.
    io.writeFile(file, bytesOf(std::string(100000, 'a')), [&](rt::Status) { ++done; });
    io.writeFile(file, bytesOf("short"), [&](rt::Status) { ++done; });
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return done == 2; }));
    EXPECT_EQ(rt::FileIO::readNow(file).value(), bytesOf("short"));
    int entries = 0;
    // A leftover temporary file would make this count more than 1.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(FileIOFixture, ReadingAMissingFileDeliversAnErrorNamingIt)
{
    rt::FileIO io(loop);
    std::optional<rt::Result<rt::Bytes>> read;
    io.readFile(dir / "nothing.here", [&](rt::Result<rt::Bytes> r) { read = std::move(r); });
    ASSERT_TRUE(rt::test::pumpUntil(loop, [&] { return read.has_value(); }));
    ASSERT_FALSE(read->ok());
    EXPECT_NE(read->error().message.find("nothing.here"), std::string::npos);
}

TEST_F(FileIOFixture, WritingWhereAFileBlocksTheFolderFails)
{
    ASSERT_TRUE(rt::FileIO::writeNow(dir / "plain", bytesOf("x")).ok());
    // "plain" is a file, so it cannot be made into the folder this path needs.
    const rt::Status s = rt::FileIO::writeNow(dir / "plain/inside.txt", bytesOf("y"));
    EXPECT_FALSE(s.ok());
}

TEST_F(FileIOFixture, DestroyingTheObjectFinishesIssuedWritesButCallsNoCompletion)
{
    const auto file = dir / "late.txt";
    bool called = false;
    {
        rt::FileIO io(loop);
        io.writeFile(file, bytesOf("kept"), [&](rt::Status) { called = true; });
    }
    // Gives a completion that was wrongly left in the queue the time to run.
    rt::test::pumpFor(loop, std::chrono::milliseconds(50));
    EXPECT_FALSE(called);
    EXPECT_EQ(rt::FileIO::readNow(file).value(), bytesOf("kept"));
}

}  // namespace
