/*
 * Wraps zlib's one-call compression and its streaming inflate for buffers held whole in memory.
 */
#include "Deflate.h"

#include <zlib.h>

namespace tovira::assets {

std::vector<std::uint8_t> Deflate::compress(const std::vector<std::uint8_t>& plain)
{
    // compressBound gives the worst-case size, so the output fits. compress2 then sets size to the
    // real length, and out is cut down to it.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<std::uint8_t> out(size);
    if (::compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

std::optional<std::vector<std::uint8_t>> Deflate::tryInflate(const std::vector<std::uint8_t>& packed)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = const_cast<Bytef*>(packed.data());
    zs.avail_in = static_cast<uInt>(packed.size());
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        // avail_out is the room inflate left unused: with 384 left, the first 16000 bytes of chunk
        // are appended.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;
    }
    inflateEnd(&zs);
    // Only Z_STREAM_END shows that the stream was complete and its checksum matched.
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

}  // namespace tovira::assets
