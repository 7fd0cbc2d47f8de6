// The scenarios' GIF checker: decodes a GIF with the giflib-based decoder and
// writes what a check needs to read with the standard library alone.
//
//   e2e_gif_frames GIF OUTDIR [FRAME...]
//
// OUTDIR/info.json: {"width", "height", "frames", "loopCount", "delaysCs",
// "opaque" (per frame: no pixel of the composited canvas left transparent)};
// OUTDIR/fNNN.png: the composited canvas of each listed frame (every frame
// when none is listed). Exit 0 on success, 1 when the file does not decode.
#include "runtime/media/GifDecoder.h"
#include "runtime/media/ImageCodec.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s GIF OUTDIR [FRAME...]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    std::set<int> wanted;
    for (int i = 3; i < argc; ++i)
        wanted.insert(std::stoi(argv[i]));

    int index = 0;
    bool written = true;
    nlohmann::json opaque = nlohmann::json::array();
    const auto info = rt::decodeGif(bytes, [&](const rt::Image& canvas, int) {
        bool full = true;
        for (std::size_t i = 3; i < canvas.rgba.size() && full; i += 4)
            full = canvas.rgba[i] == 255;
        opaque.push_back(full);
        if (wanted.empty() || wanted.count(index)) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.png", index);
            std::string error;
            const auto png = rt::encodePng(canvas, &error);
            std::ofstream file(out / name, std::ios::binary);
            if (png)
                file.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
            written = written && png && file.good();
        }
        ++index;
    });
    if (!info) {
        std::fprintf(stderr, "%s: %s\n", argv[1], info.error().message.c_str());
        return 1;
    }
    const nlohmann::json summary = {{"width", info.value().width},       {"height", info.value().height},
                                    {"frames", info.value().frames},     {"loopCount", info.value().loopCount},
                                    {"delaysCs", info.value().delaysCs}, {"opaque", opaque}};
    std::ofstream(out / "info.json") << summary.dump() << "\n";
    return written ? 0 : 1;
}
