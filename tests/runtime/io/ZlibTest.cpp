/*
 * Inflates streams from the project's own deflate and from zlib's compress2, then feeds in damaged
 * ones. Inputs are made from fixed values, so a failure repeats.
 */
#include "runtime/io/Zlib.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

std::vector<std::uint8_t> sample(std::size_t n)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(rng() % 16);  // compressible, not trivial
    return v;
}

TEST(Zlib, DeflatedDataInflatesBackToTheSameBytes)
{
    // Size 0 still packs to a stream with bytes in it: the same inflate refuses a wholly empty
    // input further down.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{3} << 20}) {
        const auto data = sample(n);
        const auto packed = rt::Zlib::deflate(data);
        const auto back = rt::Zlib::inflate(packed);
        ASSERT_TRUE(back.ok()) << n;
        EXPECT_EQ(back.value(), data) << n;
    }
}

TEST(Zlib, AStreamFromAnotherWriterInflatesWithoutKnowingItsSize)
{
    // A stream that grows a thousandfold: the output size is nowhere given.
    const std::vector<std::uint8_t> data(2'000'000, 'z');
    // compressBound gives the largest size the stream can need; compress2 then overwrites
    // packedSize with the true one, and the buffer is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    packed.resize(packedSize);
    const auto back = rt::Zlib::inflate(packed);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), data);
}

TEST(Zlib, BrokenTruncatedOrOversizedStreamsAreErrors)
{
    const auto packed = rt::Zlib::deflate(sample(10000));
    std::vector<std::uint8_t> truncated(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
    std::vector<std::uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(rt::Zlib::inflate(truncated).ok());
    EXPECT_FALSE(rt::Zlib::inflate(garbage).ok());
    EXPECT_FALSE(rt::Zlib::inflate({}).ok());
    // This stream is whole, so only the limit of 100 bytes against 10000 of output can fail it.
    EXPECT_FALSE(rt::Zlib::inflate(packed, 100).ok());
}

}  // namespace
