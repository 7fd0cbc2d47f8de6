/*
 * Decodes a GIF from memory with giflib, record by record, onto one canvas that lasts the whole
 * run. Extension records set the delay, transparency and disposal for the next image record; that
 * image is checked against the limits, the previous frame's disposal is carried out, the rows are
 * drawn and the canvas goes to onFrame. The order matters, as a frame builds on what the earlier
 * ones left. An error can follow frames that were already handed out.
 */
#include "runtime/media/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace rt {

namespace {

struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// Serves as giflib's read callback. Near the end it returns fewer bytes than asked, which giflib
// takes as a read error, and position never passes the data's size.
int readFromMemory(GifFileType* file, GifByteType* buffer, int length)
{
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    const std::size_t left = reader->data.size() - reader->position;
    const std::size_t n = length < 0 ? 0 : std::min(left, std::size_t(length));
    std::memcpy(buffer, reader->data.data() + reader->position, n);
    reader->position += n;
    return int(n);
}

struct Closer {
    void operator()(GifFileType* file) const
    {
        int error = 0;
        DGifCloseFile(file, &error);
    }
};

IoError fail(const std::string& why)
{
    return {"decodeGif(): " + why, {}};
}

IoError gifError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return {std::string("decodeGif(): ") + what, text ? text : ("giflib error " + std::to_string(code))};
}

}  // namespace

Result<GifInfo> decodeGif(std::span<const std::uint8_t> bytes, const std::function<void(const Image&, int)>& onFrame,
                          const GifLimits& limits)
{
    if (bytes.size() < 6 || (std::memcmp(bytes.data(), "GIF87a", 6) != 0 && std::memcmp(bytes.data(), "GIF89a", 6) != 0))
        return fail("not a GIF87a or GIF89a file");
    // Declared before gif so that it outlives it: giflib keeps the pointer and reads through it
    // until closed.
    MemoryReader reader{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, Closer> gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif)
        return gifError("cannot open", error);
    GifInfo info;
    info.width = gif->SWidth;
    info.height = gif->SHeight;
    if (info.width < 1 || info.height < 1 || info.width > limits.maxSide || info.height > limits.maxSide)
        return fail("logical screen of " + std::to_string(info.width) + " x " + std::to_string(info.height) +
                    " is out of bounds");

    Image canvas(info.width, info.height);
    Image saved;
    std::vector<GifByteType> line;
    std::uint64_t area = 0;
    // These hold what the latest graphics control extension said about the next image; -1 matches
    // no pixel index.
    int transparent = -1, delay = 0, disposal = 0;
    // What the previous frame asked to be done with its rectangle.
    int lastDisposal = 0, lastX = 0, lastY = 0, lastW = 0, lastH = 0;

    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return gifError("truncated or damaged record", gif->Error);
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
                return gifError("damaged extension", gif->Error);
            bool netscape = false;
            if (ext && code == GRAPHICS_EXT_FUNC_CODE) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                    delay = gcb.DelayTime;
                    disposal = gcb.DisposalMode;
                }
            } else if (ext && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 && std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0) {
                netscape = true;
            }
            // The remaining sub-blocks must be read to the end even when unused, or the next
            // record type would be read from inside the extension.
            while (true) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                    return gifError("damaged extension", gif->Error);
                if (!ext)
                    break;
                // ext[0] is the sub-block's length, so its data starts at ext[1]. The count is
                // little-endian: bytes 44 and 1 give 44 + 256 = 300.
                if (netscape && ext[0] >= 3 && ext[1] == 1) {
                    info.loopCount = ext[2] | (ext[3] << 8);
                    netscape = false;
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return gifError("damaged image descriptor", gif->Error);
        const GifImageDesc& desc = gif->Image;
        if (desc.Width < 1 || desc.Height < 1 || desc.Left < 0 || desc.Top < 0 || desc.Left + desc.Width > info.width ||
            desc.Top + desc.Height > info.height)
            return fail("frame " + std::to_string(info.frames) + " lies outside the logical screen");
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map)
            return fail("frame " + std::to_string(info.frames) + " has no colour table");
        if (info.frames + 1 > limits.maxFrames)
            return fail("more than " + std::to_string(limits.maxFrames) + " frames");
        // Checked before the frame's rows are decoded. With the default limits, frames of 2048 x
        // 2048 add 4,194,304 each: fifteen reach 62,914,560 and the sixteenth is refused.
        area += std::uint64_t(desc.Width) * std::uint64_t(desc.Height);
        if (area > limits.maxDecodedArea)
            return fail("decoded area above " + std::to_string(limits.maxDecodedArea) + " pixels");

        // The previous frame's disposal applies before this one is drawn.
        if (lastDisposal == DISPOSE_BACKGROUND) {
            // Clears to transparent rather than to the file's background colour, and only within
            // the old rectangle.
            for (int y = lastY; y < lastY + lastH; ++y)
                std::memset(canvas.pixel(lastX, y), 0, std::size_t(lastW) * 4);
        } else if (lastDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
            canvas.rgba = saved.rgba;
        }
        // Taken after the previous disposal and before drawing, so the next frame can start as if
        // this one had never been shown.
        if (disposal == DISPOSE_PREVIOUS)
            saved = canvas;

        line.resize(std::size_t(desc.Width));
        auto drawRow = [&](int y) -> bool {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                return false;
            std::uint8_t* out = canvas.pixel(desc.Left, desc.Top + y);
            for (int x = 0; x < desc.Width; ++x, out += 4) {
                const int index = line[std::size_t(x)];
                // Skipping leaves the canvas pixel as earlier frames made it, so they show
                // through.
                if (index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                out[0] = c.Red;
                out[1] = c.Green;
                out[2] = c.Blue;
                out[3] = 255;
            }
            return true;
        };
        bool ok = true;
        // Interlaced rows arrive in four passes and are placed as they come: for height 10, rows 0
        // and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        if (desc.Interlace) {
            const int offsets[] = {0, 4, 2, 1};
            const int steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4 && ok; ++pass)
                for (int y = offsets[pass]; y < desc.Height && ok; y += steps[pass])
                    ok = drawRow(y);
        } else {
            for (int y = 0; y < desc.Height && ok; ++y)
                ok = drawRow(y);
        }
        if (!ok)
            return gifError("truncated image data", gif->Error);

        ++info.frames;
        info.delaysCs.push_back(delay);
        if (onFrame)
            onFrame(canvas, delay);
        // Copied, because desc refers to giflib's current image, which the next descriptor
        // overwrites.
        lastDisposal = disposal;
        lastX = desc.Left;
        lastY = desc.Top;
        lastW = desc.Width;
        lastH = desc.Height;
        // A control extension covers one image, so a frame without its own gets no delay,
        // transparency or disposal.
        transparent = -1;
        delay = 0;
        disposal = 0;
    }
    return info;
}

}  // namespace rt
