#pragma once

#include "runtime/io/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rt {

// Whole-buffer zlib (RFC 1950) compression. Inflate needs no size hint: the
// output grows as the stream demands, up to `maxOutput` bytes (a guard against
// a tiny stream that expands without end).
class Zlib {
public:
    static constexpr std::size_t kDefaultMaxOutput = std::size_t{512} << 20;

    static std::vector<std::uint8_t> deflate(std::span<const std::uint8_t> data, int level = 6);
    static Result<std::vector<std::uint8_t>> inflate(std::span<const std::uint8_t> data,
                                                     std::size_t maxOutput = kDefaultMaxOutput);
};

}  // namespace rt
