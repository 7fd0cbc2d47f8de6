/*
 * Walks a GIF held in memory record by record and turns its first frame into a JPEG. tryMake()
 * opens the decoder on a MemoryReader, lets drawFrame() paint frame one onto an RGB canvas, has
 * skipFrame() pass over later ones, and hands the canvas to encodeJpeg() after the trailer. The
 * decoder is a sequential stream, so a record must be consumed in full before the next is asked
 * for.
 */
#include "GifStill.h"

#include <gif_lib.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

namespace tovira::server {
namespace {

// Read position over bytes it does not own; the decoder reaches it through UserData.
struct MemoryReader {
    std::string_view data;
    std::size_t position = 0;
};

// A count shorter than asked, at the end of the data, is how the decoder learns of truncation.
int readFromMemory(GifFileType* file, GifByteType* buffer, int length) {
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    const std::size_t left = reader->data.size() - reader->position;
    const std::size_t n = length < 0 ? 0 : std::min(left, static_cast<std::size_t>(length));
    std::memcpy(buffer, reader->data.data() + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    GifFileType* file;
    ~GifCloser() {
        int error = 0;
        if (file) DGifCloseFile(file, &error);
    }
};

// Decodes the current image's lines (interlaced or not) onto the white canvas.
bool drawFrame(GifFileType* file, int transparent, std::vector<unsigned char>& canvas) {
    const GifImageDesc& desc = file->Image;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
    if (!map || desc.Width <= 0 || desc.Height <= 0 || desc.Width > GifStill::kMaxSide ||
        desc.Height > GifStill::kMaxSide)
        return false;
    std::vector<GifByteType> line(static_cast<std::size_t>(desc.Width));
    std::vector<int> rows;
    if (desc.Interlace) {
        // A GIF stores interlaced lines in four passes. For a height of 10 the rows arrive as 0,
        // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int offsets[] = {0, 4, 2, 1};
        const int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offsets[pass]; y < desc.Height; y += steps[pass]) rows.push_back(y);
    } else {
        for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
        // A line is decoded even when it falls off the screen, because the next one follows it in
        // the stream.
        if (DGifGetLine(file, line.data(), desc.Width) == GIF_ERROR) return false;
        const int screenY = desc.Top + y;
        if (screenY < 0 || screenY >= file->SHeight) continue;
        for (int x = 0; x < desc.Width; ++x) {
            const int screenX = desc.Left + x;
            const int index = line[static_cast<std::size_t>(x)];
            // Skipped pixels keep the white of the canvas. An index past the colour map would read
            // beyond its entries.
            if (screenX < 0 || screenX >= file->SWidth || index == transparent || index >= map->ColorCount)
                continue;
            unsigned char* pixel =
                &canvas[(static_cast<std::size_t>(screenY) * file->SWidth + screenX) * 3];
            pixel[0] = map->Colors[index].Red;
            pixel[1] = map->Colors[index].Green;
            pixel[2] = map->Colors[index].Blue;
        }
    }
    return true;
}

bool skipFrame(GifFileType* file) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    // Passes over the compressed blocks by their lengths without unpacking them; a null block
    // marks the end of the frame.
    if (DGifGetCode(file, &codeSize, &block) == GIF_ERROR) return false;
    while (block)
        if (DGifGetCodeNext(file, &block) == GIF_ERROR) return false;
    return true;
}

Result<std::string> encodeJpeg(const std::vector<unsigned char>& rgb, int width, int height) {
    tjhandle handle = tjInitCompress();
    if (!handle) return Result<std::string>::failure("JPEG encoder unavailable");
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Pitch 0 means rows packed at width * 3 bytes. With out null and size 0 the library allocates
    // the buffer, so the result must copy it before tjFree().
    const int rc = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420,
                               GifStill::kJpegQuality, 0);
    Result<std::string> result = rc == 0 ? Result<std::string>(std::string(reinterpret_cast<char*>(out), size))
                                         : Result<std::string>::failure("JPEG encoding failed");
    tjFree(out);
    tjDestroy(handle);
    return result;
}

}  // namespace

Result<GifStill::Still> GifStill::tryMake(std::string_view gif) {
    using R = Result<Still>;
    if (gif.size() < 6 || (gif.substr(0, 6) != "GIF87a" && gif.substr(0, 6) != "GIF89a"))
        return R::failure("not a GIF file");
    // Declared before the closer, so that it outlives the decoder that points to it.
    MemoryReader reader{gif};
    int error = 0;
    GifCloser closer{DGifOpen(&reader, readFromMemory, &error)};
    GifFileType* file = closer.file;
    if (!file) return R::failure("unreadable GIF header");
    if (file->SWidth <= 0 || file->SHeight <= 0 || file->SWidth > kMaxSide || file->SHeight > kMaxSide)
        return R::failure("GIF screen size out of range");

    Still still;
    still.width = file->SWidth;
    still.height = file->SHeight;
    // At the largest screen, 4096 by 4096, this takes 50331648 bytes.
    std::vector<unsigned char> canvas(static_cast<std::size_t>(still.width) * still.height * 3, 0xFF);
    int transparent = NO_TRANSPARENT_COLOR;
    bool inLoopExtension = false;

    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(file, &type) == GIF_ERROR) return R::failure("truncated or corrupt GIF");
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(file) == GIF_ERROR) return R::failure("corrupt GIF image descriptor");
            ++still.frames;
            const bool ok = still.frames == 1 ? drawFrame(file, transparent, canvas) : skipFrame(file);
            if (!ok) return R::failure("truncated or corrupt GIF frame");
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(file, &code, &block) == GIF_ERROR) return R::failure("corrupt GIF extension");
            // A control block precedes the image it applies to, so only those seen before frame
            // one count.
            if (block && code == GRAPHICS_EXT_FUNC_CODE && still.frames == 0) {
                GraphicsControlBlock control{};
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    transparent = control.TransparentColor;
                    still.delayCs = control.DelayTime;
                }
            }
            inLoopExtension = block && code == APPLICATION_EXT_FUNC_CODE && block[0] == 11 &&
                              std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
            while (block) {
                if (DGifGetExtensionNext(file, &block) == GIF_ERROR) return R::failure("corrupt GIF extension");
                // block[0] holds the block's length. The count is little-endian, so bytes 5 and 1
                // give 5 + 256 = 261.
                if (inLoopExtension && block && block[0] >= 3 && block[1] == 1)
                    still.loopCount = block[2] | (block[3] << 8);
            }
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (still.frames == 0) return R::failure("GIF without frames");

    auto jpeg = encodeJpeg(canvas, still.width, still.height);
    if (!jpeg.ok()) return R::failure(jpeg.error());
    still.jpeg = std::move(jpeg.value());
    return still;
}

}  // namespace tovira::server
