// Writes the seed corpus of every fuzz target from what the build made: the
// restored models, the motion configuration and the symbol manifest of the
// package, the server's catalogue, and the server's own answers to a session of
// commands and the upload bodies its test fixtures build. Nothing binary lives
// in the source tree; the corpus is remade with the package.
#include "AppCommands.h"
#include "Database.h"
#include "Password.h"
#include "ServerFixtures.h"

#include "runtime/io/FileIO.h"
#include "runtime/io/KeyCodec.h"
#include "runtime/io/Zlib.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Models bigger than this make slow seeds; the small ones cover the same paths.
constexpr std::uintmax_t kLargestModel = 128 * 1024;

// Reports a failed write on stderr itself, so callers only need to carry the returned bool
// onwards.
bool put(const fs::path& file, const std::string& bytes)
{
    const std::vector<std::uint8_t> content(bytes.begin(), bytes.end());
    const rt::Status status = rt::FileIO::writeNow(file, content);
    if (!status)
        std::cerr << "tovira-fuzz-seeds: " << status.error().message << "\n";
    return status.ok();
}

// Hands over to the string version. The range constructors on both sides copy by length, so zero
// bytes inside binary content survive the round trip.
bool put(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    return put(file, std::string(bytes.begin(), bytes.end()));
}

// An unreadable file and an empty one both come back as an empty string, so a caller's single
// empty() test covers the two cases.
std::string read(const fs::path& file)
{
    auto bytes = rt::FileIO::readNow(file);
    return bytes ? std::string(bytes.value().begin(), bytes.value().end()) : std::string();
}

// A model whose image view lies past the end of its 8-byte buffer.
std::string imageViewPastItsBuffer()
{
    std::string json =
        R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":8}],"images":[{"bufferView":0,"mimeType":"image/png"}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":8,"byteLength":64}]})";
    // The JSON chunk's length must be a multiple of 4, and trailing spaces are valid JSON filler:
    // a length of 165 would grow to 168. This has to happen before the lengths below are taken.
    json.resize((json.size() + 3) / 4 * 4, ' ');  // chunks are 4-byte aligned
    // GLB stores its integers little-endian, so 8 becomes the bytes 08 00 00 00.
    auto u32 = [](std::uint32_t v) {
        return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    };
    // Exactly the 8 bytes the JSON declares for its buffer. The view starts at offset 8 and asks
    // for 64, so its first byte is already outside.
    const std::string bin("\x89PNG\r\n\x1A\n", 8);
    // File header 12, JSON chunk header 8, the padded JSON, binary chunk header 8, binary data 8.
    const std::uint32_t total = 12 + 8 + static_cast<std::uint32_t>(json.size()) + 8 + 8;
    // The length given with "BIN\0" is needed: without it the string would end before the zero
    // byte and the chunk type would be one byte short.
    return "glTF" + u32(2) + u32(total) + u32(static_cast<std::uint32_t>(json.size())) + "JSON" + json +
           u32(8) + std::string("BIN\0", 4) + bin;
}

bool models(const fs::path& package, const rt::Key7& key, const fs::path& out)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(package / "Public" / "assets"))
        if (entry.is_regular_file() && entry.path().extension() == ".m3d" && entry.file_size() <= kLargestModel)
            files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes each run write the seeds in the same
    // order.
    std::sort(files.begin(), files.end());
    // A package with no model under the size limit counts as a failure, though the hand-made model
    // is still written.
    bool ok = !files.empty();
    for (const auto& file : files) {
        auto bytes = rt::FileIO::readNow(file);
        if (!bytes)
            return false;
        std::vector<std::uint8_t> plain = std::move(bytes).value();
        rt::KeyCodec::restore(plain, key);
        // The name joins the folder two levels above the file with the file's stem: a/b/c.m3d
        // becomes a-c.glb. Calling put before testing ok lets the remaining models be written
        // after one write fails.
        ok = put(out / (file.parent_path().parent_path().filename().string() + "-" + file.stem().string() + ".glb"),
                 plain) && ok;
    }
    return put(out / "image-view-past-buffer.glb", imageViewPastItsBuffer()) && ok;
}

bool motion(const fs::path& package, const rt::Key7& key, const fs::path& out)
{
    auto file = rt::FileIO::readNow(package / "Public" / "material" / "motion.mx");
    if (!file)
        return false;
    // The compression is the outer layer, so inflating has to come before the key is applied.
    auto inflated = rt::Zlib::inflate(file.value(), std::size_t{64} << 20);
    if (!inflated)
        return false;
    std::vector<std::uint8_t> xml = std::move(inflated).value();
    rt::KeyCodec::restore(xml, key);
    // Both forms are kept: the packed file exercises unpacking, while the plain XML reaches the
    // parser directly.
    return put(out / "motion.mx", file.value()) && put(out / "motion.xml", xml);
}

bool catalogue(const fs::path& serverContent, const fs::path& out)
{
    const std::string text = read(serverContent / "material.json");
    if (text.empty())
        return false;
    bool ok = put(out / "material.json", text);
    // A few single lines too: small seeds mutate faster.
    std::size_t start = 0;
    for (int n = 0; n < 4 && start < text.size(); ++n) {
        // The last line may lack a newline; find then gives npos and min turns it into the text's
        // size. For "a\nbc" the first pass writes "a" and moves start to 2, the second ends at 4
        // and moves start to 5, which stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ok = put(out / ("line-" + std::to_string(n) + ".json"), text.substr(start, end - start)) && ok;
        start = end + 1;
    }
    return ok;
}

bool symbols(const fs::path& package, const fs::path& out)
{
    const std::string manifest = read(package / "res" / "symbols" / "symbols.json");
    // The small manifest packs a nested symbol, a hit area, a rectangle and a text layer into two
    // symbols, with the optional origin and play settings on only one of them.
    return !manifest.empty() && put(out / "symbols.json", manifest) &&
           put(out / "small.json",
               R"({"version":1,"symbols":{"A":{"origin":[1,2],"play":{"fps":12,"loop":false},"frames":[)"
               R"({"layers":[{"kind":"bitmap","member":"x","x":0,"y":0},{"kind":"symbol","name":"b","symbol":"B"}]},)"
               R"({"layers":[{"kind":"hit","shape":"circle","x":0,"y":0,"w":4,"h":4}]}]},)"
               R"("B":{"frames":[{"layers":[{"kind":"rect","x":0,"y":0,"w":2,"h":2,"color":"#FF0000"},)"
               R"({"kind":"text","name":"t","text":"hi","x":0,"y":0,"w":20,"h":10}]}]}}})");
}

// GIFs the decoder must take: transparency, interlacing, several frames, and the package's fixture.
bool gifs(const fs::path& serverContent, const fs::path& out)
{
    namespace fixtures = tovira::server::testing;
    const std::string fixture = read(serverContent / "fixtures" / "make_3_frames.gif");
    // Nine rows are enough for all four GIF interlace passes: rows 0 and 8, then 4, then 2 and 6,
    // then the odd ones.
    return !fixture.empty() && put(out / "fixture.gif", fixture) && put(out / "plain.gif", fixtures::makeGif()) &&
           put(out / "interlaced.gif", fixtures::makeGif({.width = 5, .height = 9, .frames = 3, .interlaced = true})) &&
           put(out / "opaque.gif", fixtures::makeGif({.frames = 1, .transparentBlue = false}));
}

// The server's answers to a short session, and the bodies the session sent.
bool session(const fs::path& replies, const fs::path& uploads)
{
    using tovira::server::AppCommands;
    using tovira::server::Database;
    namespace fixtures = tovira::server::testing;
    // Declared first so that it is destroyed last, after the database and the command object that
    // work inside its folder.
    fixtures::TempFolder data;
    auto database = Database::tryOpen(data.path() / "seed.db");
    if (!database.ok()) {
        std::cerr << "tovira-fuzz-seeds: " << database.error() << "\n";
        return false;
    }
    tovira::server::HashGate hashing(1, std::chrono::seconds(30));
    AppCommands commands(*database.value(), data.path() / "upload", hashing);
    const std::string form = "application/x-www-form-urlencoded";
    const std::string raw = "application/octet-stream";
    const std::string photo =
        fixtures::photoUploadBody("1", "w", fixtures::makeJpeg(103, 103), fixtures::makeJpeg(64, 80), "1");
    const std::string gif = fixtures::gifUploadBody("1", "0", fixtures::makeGif());
    struct Step {
        std::string command, type, body;
    };
    // Order matters, because every step runs on the state left by the earlier ones: registration
    // precedes the logins, and both uploads precede the listings and deletions.
    const Step steps[] = {
        {"getUid", form, "mid=seed-device"},
        {"register", form, "email=seed%40example.com&username=Seed&passwd=seed-pass&sex=w&uid=1"},
        {"login", form, "email=seed%40example.com&passwd=seed-pass"},
        {"login", form, "email=seed%40example.com&passwd=wrong"},
        {"bug", form, "uid=1&content=%E4%BD%A0%E5%A5%BD"},
        {"onSavePhotoShow", raw, photo},
        {"onSaveMake", raw, gif},
        {"onSelectPhotoShow", form, "uid=1&type=w&limit=10&p=1"},
        {"onSelectMakes", form, "uid=1&limit=12&p=1"},
        {"doDeleteRealshow", form, "uid=1&id=1"},
        {"doDelteMotion", form, "uid=1&id=1"},
        {"nothing", form, ""},
    };
    bool ok = true;
    int n = 0;
    for (const auto& step : steps) {
        // The outcome is not checked for success, since a refusal is as useful a seed as an
        // acceptance; only failed writes clear ok.
        const auto outcome = commands.run(step.command, step.type, step.body);
        // The running number keeps repeated commands apart, as in 2-login and 3-login, and gives a
        // reply and its request body the same stem.
        const std::string name = std::to_string(n++) + "-" + step.command;
        ok = put(replies / (name + ".json"), outcome.reply.dump()) && ok;
        ok = put(uploads / (name + ".body"), step.body) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes the fuzz targets' seed corpora"};
    std::string package, serverContent, out, modelKey, motionKey;
    app.add_option("--package", package)->required();
    app.add_option("--server-content", serverContent)->required();
    app.add_option("--model-key", modelKey)->required();
    app.add_option("--motion-key", motionKey)->required();
    app.add_option("--out", out)->required();
    CLI11_PARSE(app, argc, argv);

    // Both keys are checked before the output folder is cleared, so a mistyped key leaves the
    // existing corpus in place.
    const auto mk = rt::KeyCodec::parse(modelKey);
    const auto xk = rt::KeyCodec::parse(motionKey);
    if (!mk || !xk) {
        std::cerr << "tovira-fuzz-seeds: a key must be seven comma-separated byte values\n";
        return 2;
    }
    const fs::path root = out;
    std::error_code ec;
    // Removes everything under --out, so seeds from an earlier package do not linger; the path
    // must be a folder that holds nothing else.
    fs::remove_all(root, ec);
    struct Part {
        const char* name;
        bool ok;
    };
    // The initialisers run in order, and all of them finish before any result is looked at, so one
    // failed part does not keep the others from being written.
    const Part parts[] = {
        {"glb", models(package, *mk, root / "glb")},
        {"motion", motion(package, *xk, root / "motion")},
        {"catalogue", catalogue(serverContent, root / "catalogue")},
        {"symbols", symbols(package, root / "symbols")},
        {"gif", gifs(serverContent, root / "gif")},
        {"reply and upload", session(root / "reply", root / "upload")},
    };
    int failed = 0;
    for (const auto& part : parts) {
        if (!part.ok) {
            std::cerr << "tovira-fuzz-seeds: cannot make the " << part.name << " seeds\n";
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
