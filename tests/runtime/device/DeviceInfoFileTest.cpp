/*
 * Checks that a device id is made on first use, kept in a file and read back afterwards. Tests
 * work in temporary folders and build a new DeviceInfoFile on the same path to act as a later run.
 * The returned id and the file's text are both compared, since the file is what links two runs.
 */
#include "runtime/device/DeviceInfoFile.h"

#include "tests/runtime/io/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;
using rt::test::readText;

// The version 4 form in lower case: the third group starts with 4 and the fourth with 8, 9, a or
// b.
const std::regex kUuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(DeviceInfoFileTest, TheFirstUseMakesAUuidAndKeepsItForEveryLaterRun)
{
    rt::test::TempDir home;
    const fs::path file = home / "storage" / "device_id";

    const auto first = rt::DeviceInfoFile(file).deviceId();
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::regex_match(*first, kUuid)) << *first;
    // The file ends with a line feed that is not part of the id.
    EXPECT_EQ(readText(file), *first + "\n");

    EXPECT_EQ(rt::DeviceInfoFile(file).deviceId(), first);
}

TEST(DeviceInfoFileTest, TwoHomesAreTwoDevices)
{
    rt::test::TempDir a;
    rt::test::TempDir b;
    EXPECT_NE(rt::DeviceInfoFile(a / "device_id").deviceId(), rt::DeviceInfoFile(b / "device_id").deviceId());
}

TEST(DeviceInfoFileTest, ASeededFileGivesItsTextAndAnEmptyOneIsReplaced)
{
    struct Case {
        const char* name;
        std::string content;
        std::optional<std::string> expected;  // nothing: a fresh UUID
    };
    const Case cases[] = {
        {"seeded", "e2e-device-0001", "e2e-device-0001"},
        {"seeded with a line end", "e2e-device-0001\r\n", "e2e-device-0001"},
        {"empty", "", std::nullopt},
        {"blank", " \n", std::nullopt},
    };
    for (const Case& c : cases) {
        rt::test::TempDir home;
        const fs::path file = home / "device_id";
        std::ofstream(file, std::ios::binary) << c.content;
        const auto id = rt::DeviceInfoFile(file).deviceId();
        ASSERT_TRUE(id) << c.name;
        if (c.expected) {
            EXPECT_EQ(*id, *c.expected) << c.name;
            // A usable file is left as it was: the \r\n stays on disk, while the id comes back
            // without it.
            EXPECT_EQ(readText(file), c.content) << c.name;
        } else {
            EXPECT_TRUE(std::regex_match(*id, kUuid)) << c.name;
            // Text made only of white space counts as empty and is overwritten with the new id.
            EXPECT_EQ(readText(file), *id + "\n") << c.name;
        }
    }
}

TEST(DeviceInfoFileTest, AnUnwritableStorageStillGivesOneIdForTheRun)
{
    rt::test::TempDir home;
    std::ofstream(home / "plain-file") << "";
    rt::DeviceInfoFile info(home / "plain-file" / "device_id");
    const auto id = info.deviceId();
    ASSERT_TRUE(id);
    EXPECT_TRUE(std::regex_match(*id, kUuid));
    // There is no file to read back, so the same object has to remember its id.
    EXPECT_EQ(info.deviceId(), id);
}

}  // namespace
