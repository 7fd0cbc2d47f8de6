/*
 * Checks the codec in two halves: text to key, by a table where a refused text gives nullopt, and
 * key to bytes, by scrambling a buffer in place and restoring it.
 */
#include "runtime/io/KeyCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using rt::Key7;
using rt::KeyCodec;

TEST(KeyCodecTest, KeysAreSevenBytesInHexOrDecimal)
{
    struct Case {
        const char* text;
        std::optional<Key7> key;
    };
    // Spaces and tabs around a number are skipped, but one inside it, as in "1 2", is refused, and
    // so are signs, empty items and a trailing comma.
    const Case cases[] = {
        {"0x3A,0x11,0x7F,0xC2,0x05,0x99,0x4E", Key7{0x3A, 0x11, 0x7F, 0xC2, 0x05, 0x99, 0x4E}},
        {"58, 17, 127, 194, 5, 153, 78", Key7{58, 17, 127, 194, 5, 153, 78}},
        {"0X0a,1,2,3,4,5,255", Key7{10, 1, 2, 3, 4, 5, 255}},
        {"\t18 ,52,86,120,154,188,222 ", Key7{18, 52, 86, 120, 154, 188, 222}},
        {"1,2,3,4,5,6", std::nullopt},
        {"1,2,3,4,5,6,7,8", std::nullopt},
        {"1,2,3,4,5,6,7,", std::nullopt},
        {"1,2,3,4,5,6,256", std::nullopt},
        {"1,2,3,4,5,6,-1", std::nullopt},
        {"1,2,3,4,5,6,+1", std::nullopt},
        {"1,2,3,,5,6,7", std::nullopt},
        {"1,2,3,4,5,6,x", std::nullopt},
        {"0xZZ,2,3,4,5,6,7", std::nullopt},
        {"0x,2,3,4,5,6,7", std::nullopt},
        {"1 2,2,3,4,5,6,7", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCodec::parse(c.text), c.key) << c.text;
}

TEST(KeyCodecTest, RestoreUndoesTheScrambleWhichTouchesOnlyTheHead)
{
    const Key7 key{0x3A, 0x11, 0x7F, 0xC2, 0x05, 0x99, 0x4E};
    struct Case {
        std::size_t size;
    };
    // Size 5 ends before the seven-byte key does, and 1500 leaves 476 bytes past offset 1024 that
    // must stay as they were.
    for (const Case c : {Case{0}, Case{5}, Case{1024}, Case{1500}}) {
        std::vector<std::uint8_t> plain(c.size);
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<std::uint8_t>(i * 7 + 250);
        auto bytes = plain;
        KeyCodec::scramble(bytes, key);
        if (c.size > 8) {
            EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(plain[0] + 0x3A));
            // Index 8 takes key byte 8 % 7 = 1; plain[8] is 306 mod 256 = 50, so 50 + 0x11 gives
            // 67.
            EXPECT_EQ(bytes[8], static_cast<std::uint8_t>(plain[8] + 0x11));  // wraps round the key
        }
        if (c.size > KeyCodec::kScrambledBytes) {
            EXPECT_TRUE(std::equal(bytes.begin() + 1024, bytes.end(), plain.begin() + 1024));
        }
        KeyCodec::restore(bytes, key);
        EXPECT_EQ(bytes, plain) << c.size;
    }
}

}  // namespace
