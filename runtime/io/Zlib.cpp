/*
 * Compresses and expands whole buffers in memory with zlib. deflate() makes one pass into a buffer
 * sized for the worst case, while inflate() loops, growing its output until the stream ends, the
 * limit is hit or the data proves bad. Each call has its own zlib state and ends it before
 * returning.
 */
#include "runtime/io/Zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace rt {

// An empty result means failure, since even empty input compresses to a few bytes of header and
// checksum. The level is clamped, so -1 becomes 0, which stores without compressing.
std::vector<std::uint8_t> Zlib::deflate(std::span<const std::uint8_t> data, int level)
{
    z_stream s{};
    if (deflateInit(&s, std::clamp(level, 0, 9)) != Z_OK)
        return {};
    std::vector<std::uint8_t> out(deflateBound(&s, static_cast<uLong>(data.size())) + 16);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int rc = ::deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

Result<std::vector<std::uint8_t>> Zlib::inflate(std::span<const std::uint8_t> data, std::size_t maxOutput)
{
    z_stream s{};
    if (inflateInit(&s) != Z_OK)
        return IoError{"inflate: cannot start", s.msg ? s.msg : ""};
    std::vector<std::uint8_t> out;
    // Doubling keeps the rounds few: 100 input bytes get room for 4096 bytes, then 8192 more, then
    // 16384, each cut to what maxOutput leaves.
    std::size_t chunk = std::max<std::size_t>(data.size() * 4, 4096);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), std::numeric_limits<uInt>::max()));
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (out.size() >= maxOutput) {
            inflateEnd(&s);
            return IoError{"inflate: output larger than allowed", std::to_string(maxOutput) + " bytes"};
        }
        const std::size_t used = out.size();
        const std::size_t grow = std::min({chunk, maxOutput - used, std::size_t{std::numeric_limits<uInt>::max()}});
        out.resize(used + grow);
        s.next_out = out.data() + used;
        s.avail_out = static_cast<uInt>(grow);
        rc = ::inflate(&s, Z_NO_FLUSH);
        out.resize(used + (grow - s.avail_out));
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            std::string msg = s.msg ? s.msg : "corrupt stream";
            inflateEnd(&s);
            return IoError{"inflate: invalid data", msg};
        }
        // Input used up with output room left means the stream wants more bytes. When the output
        // is full nothing is decided yet, since zlib may still hold data back.
        if ((rc == Z_OK || rc == Z_BUF_ERROR) && s.avail_in == 0 && s.avail_out != 0) {
            inflateEnd(&s);
            return IoError{"inflate: truncated stream", "the input ended before the stream did"};
        }
        chunk *= 2;
    }
    inflateEnd(&s);
    return out;
}

}  // namespace rt
