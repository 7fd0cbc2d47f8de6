/*
 * Builds the pictures, upload bodies and scratch files that the server tests feed in, and reads
 * results back. Pictures are encoded in memory by TurboJPEG and giflib and returned as byte
 * strings, which the two body builders join with the separator text into one raw request body.
 * Nothing is shared between calls, so equal arguments give equal pictures and bodies. Only the
 * temporary folder has a lifetime to mind: its files are gone once the object is destroyed.
 */
#include "ServerFixtures.h"

#include <gif_lib.h>
#include <turbojpeg.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tovira::server::testing {

std::string makeJpeg(int width, int height, int quality) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Scales the column to 0..255: at width 103, x = 51 gives 51 * 255 / 102 = 127. The
            // max keeps a picture one pixel wide from dividing by zero.
            p[0] = static_cast<unsigned char>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<unsigned char>(y * 255 / std::max(1, height - 1));
            p[2] = 128;
        }
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A null out with size 0 makes TurboJPEG allocate the buffer, which is why tjFree releases it
    // after the copy. Pitch 0 means rows without padding.
    if (tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0) != 0)
        throw std::runtime_error("makeJpeg: encoding failed");
    std::string jpeg(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(handle);
    return jpeg;
}

std::vector<unsigned char> decodeJpeg(const std::string& jpeg, int& width, int& height) {
    tjhandle handle = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    std::vector<unsigned char> rgb;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    // The header gives the size needed for the pixel buffer. If only the data is broken, width and
    // height are still set while the result is empty.
    if (tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colorspace) == 0) {
        rgb.resize(static_cast<std::size_t>(width) * height * 3);
        if (tjDecompress2(handle, data, jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0) != 0) rgb.clear();
    }
    tjDestroy(handle);
    return rgb;
}

namespace {
// giflib's output callback. UserData is the string given to EGifOpen, and returning less than
// length would count as a write error.
int writeToString(GifFileType* file, const GifByteType* bytes, int length) {
    static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}
}  // namespace

std::string makeGif(const GifSpec& spec) {
    std::string out;
    int error = 0;
    GifFileType* file = EGifOpen(&out, writeToString, &error);
    GifColorType colors[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // Must come before the screen descriptor, because the version is written with it, and the
    // extensions below belong to GIF89a.
    EGifSetGifVersion(file, true);
    EGifPutScreenDesc(file, spec.width, spec.height, 2, 0, map);
    // Sub-block id 1, then the loop count with its low byte first: 300 becomes 0x2C, 0x01. A count
    // of 0 loops forever.
    unsigned char loop[] = {1, static_cast<unsigned char>(spec.loopCount & 0xFF),
                            static_cast<unsigned char>(spec.loopCount >> 8)};
    EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(file, 11, "NETSCAPE2.0");
    EGifPutExtensionBlock(file, 3, loop);
    EGifPutExtensionTrailer(file);
    for (int f = 0; f < spec.frames; ++f) {
        GraphicsControlBlock control{};
        control.DelayTime = spec.delayCs;
        control.TransparentColor = spec.transparentBlue ? 3 : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        // A graphics control block applies to the image that follows it, so each frame writes its
        // own first.
        EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(file, 0, 0, spec.width, spec.height, spec.interlaced, nullptr);
        std::vector<int> rows;
        if (spec.interlaced) {
            // giflib writes lines in the order it gets them, so the four interlace passes are laid
            // out here. A height of 6 gives rows 0, 4, 2, 1, 3, 5.
            const int offsets[] = {0, 4, 2, 1};
            const int steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = offsets[pass]; y < spec.height; y += steps[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < spec.height; ++y) rows.push_back(y);
        }
        std::vector<GifByteType> line(static_cast<std::size_t>(spec.width));
        for (int y : rows) {
            for (int x = 0; x < spec.width; ++x)
                line[static_cast<std::size_t>(x)] = f == 0 ? (y < spec.height / 2 ? 1 : 3) : 2;
            EGifPutLine(file, line.data(), spec.width);
        }
    }
    // Closing writes the trailer into out and so has to precede the return. The map is freed
    // separately because the screen descriptor took its own copy.
    EGifCloseFile(file, &error);
    GifFreeMapObject(map);
    return out;
}

std::string photoUploadBody(const std::string& uid, const std::string& code, const std::string& thumb,
                            const std::string& face, const std::string& mode) {
    // Parts are joined unescaped, so a part that contains the separator text adds another place to
    // split.
    const std::string sep = "|separator|";
    return uid + sep + code + sep + thumb + sep + face + sep + mode;
}

std::string gifUploadBody(const std::string& uid, const std::string& price, const std::string& gif) {
    const std::string sep = "|separator|";
    return uid + sep + price + sep + gif;
}

TempFolder::TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("tovira-server-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace tovira::server::testing
