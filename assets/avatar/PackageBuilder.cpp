/*
 * Builds the avatar models, motions, textures, thumbnails and catalogue text, and writes them
 * under the package folder or the server folder. run() clears old outputs, lets addJobs() queue
 * closures in jobs_, then starts threads that claim them by index until none are left. Model bytes
 * pass from writeModel, which scrambles them, to writePublic, which picks the folder, to
 * writeFile, which does the writing. Failures don't stop the other jobs: the first message is kept
 * in error_ and returned once the threads have joined.
 */
#include "PackageBuilder.h"

#include "Artwork.h"
#include "AvatarParts.h"
#include "Catalogue.h"
#include "Encoded.h"
#include "runtime/media/GifEncoder.h"
#include "runtime/media/ImageCodec.h"
#include "ModelWriter.h"
#include "MotionConfig.h"
#include "MotionLibrary.h"
#include "SoftRenderer.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace tovira::assets {

namespace fs = std::filesystem;

namespace {

// Side in pixels of a square thumbnail, for rendered items and shrunken backgrounds alike.
constexpr int kThumb = 132;

// Packed as 0xRRGGBB, the order SoftRenderer unpacks; any letter but 'w' gets the blue.
std::uint32_t backdropOf(char sex) { return sex == 'w' ? 0xFAD8E9 : 0xABECED; }

// Pads to four digits, so 2 becomes "0002" and file names keep the fixed-width ending that
// itemModel reads back.
std::string num(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", n);
    return buf;
}

// Flips left to right, alpha included: in a row 4 pixels wide, output column 0 reads source column
// 3.
rt::Image mirrored(const rt::Image& source)
{
    rt::Image out(source.width, source.height);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            for (int c = 0; c < 4; ++c)
                out.rgba[static_cast<std::size_t>((y * source.width + x) * 4 + c)] =
                    source.rgba[static_cast<std::size_t>((y * source.width + source.width - 1 - x) * 4 + c)];
    return out;
}

// Number 1 picks the first look and any other number the second; a word that is neither "yifu" nor
// "kuzi" gets the sole pattern. The second "kuzi" cloth and both sole pictures ignore the sex.
rt::Image variantPicture(char sex, const std::string& word, int n)
{
    using P = Artwork::Pattern;
    const bool w = sex == 'w';
    if (word == "yifu")
        return n == 1 ? (w ? Artwork::cloth(P::Stripes, 0xFFFFFF, 0xD62575) : Artwork::cloth(P::Stripes, 0x1E3A6A, 0xFFFFFF))
                      : (w ? Artwork::cloth(P::Check, 0xF7C8DD, 0x9A2A6A) : Artwork::cloth(P::Check, 0x3A8A4A, 0xE8F0D0));
    if (word == "kuzi")
        return n == 1 ? (w ? Artwork::cloth(P::Plain, 0x6A8AD0, 0xFFFFFF) : Artwork::cloth(P::Plain, 0xC8B080, 0xFFFFFF))
                      : Artwork::cloth(P::Dots, 0x404A60, 0xFFFFFF);
    return n == 1 ? Artwork::cloth(P::Sole, 0x8A5A3A, 0x5A3A24) : Artwork::cloth(P::Sole, 0xC03040, 0x801A28);
}

// The part model a catalogue item shows, with a texture variant's picture applied.
PartModel itemModel(const AvatarParts& parts, char sex, const std::string& name)
{
    // Names are a sex letter, a four-letter word and parts split by underscores.
    // "wyifu_wyifuT01_0002" gives word "yifu", middle part "wyifuT01" and n = 2.
    std::string word = name.substr(1, 4);
    auto first = name.find('_');
    auto second = name.find('_', first + 1);
    // Needs a name of at least four characters ending in digits, because substr and stoi throw
    // otherwise.
    int n = std::stoi(name.substr(name.size() - 4));
    // A second underscore marks a texture variant; "whair_0003" has only one and goes on to the
    // numbered models below.
    if (second != std::string::npos) {
        PartModel m = word == "yifu" ? parts.top(0, true) : word == "kuzi" ? parts.trousers(0, true) : parts.shoes(0, true);
        std::string model = name.substr(first + 1, second - first - 1);
        // Only surfaces whose material equals the middle part are repainted; the others keep the
        // image the part came with.
        for (auto& mesh : m.meshes)
            for (auto& s : mesh.surfaces)
                if (s.material == model)
                    s.image = variantPicture(sex, word, n);
        return m;
    }
    // From here n is the model number itself, and a word that matches none of the tests falls
    // through to shoes.
    if (word == "hair")
        return parts.hair(n);
    if (word == "face")
        return parts.face(n);
    if (word == "suit")
        return parts.suit(n);
    if (word == "yifu")
        return parts.top(n);
    if (word == "kuzi")
        return parts.trousers(n);
    return parts.shoes(n);
}

}  // namespace

// The keys are read from options_ because the parameter has been moved from. This relies on
// options_ being declared before both keys in the class, since members are initialised in
// declaration order.
PackageBuilder::PackageBuilder(Options options)
    : options_(std::move(options)), modelKey_(options_.modelKey), motionKey_(options_.motionKey)
{
}

// Entries are compared as whole strings with the paths given to writePublic, so they must follow
// any change to the file names built in addJobs(). An entry that matches no written path has no
// effect.
const std::set<std::string>& PackageBuilder::serverOnly()
{
    // The lambda runs once, on first use. Initialisation of a local static is thread-safe, which
    // matters because several workers may get here together through writePublic.
    static const std::set<std::string> paths = [] {
        std::set<std::string> p;
        for (std::string s : {"w", "m"}) {
            p.insert("assets/" + s + "/model/" + s + "hair_0002.m3d");
            p.insert("assets/" + s + "/glasses/" + s + "glasses_0002.png");
            p.insert("assets/" + s + "/motion/" + s + "mocy_b001.m3d");
            p.insert("assets/" + s + "/motion/" + s + "mocy_b001_v.m3d");
            p.insert("assets/" + s + "/texture/" + s + "yifu_" + s + "yifuT01_0002.png");
            p.insert("material/" + s + "/" + s + "suit_5001.png");
        }
        // The full picture and its thumbnail are listed separately, as each is written under its
        // own path.
        p.insert("assets/background/bg_0003.jpg");
        p.insert("material/bg/bg_0003.jpg");
        return p;
    }();
    return paths;
}

// Creates missing parent folders and replaces an existing file. It reports failure through error_
// and not by a return value, so callers carry on.
void PackageBuilder::writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // The code is not examined: if the folder could not be made, the stream fails to open and the
    // test below catches it.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream tests false after a failed open or write. Empty data counts as a failure too,
    // since no output here is meant to be empty.
    if (!out || bytes.empty()) {
        // Workers can fail at the same moment; the lock guards the string and the test keeps the
        // first message.
        std::lock_guard lock(errorMutex_);
        if (error_.empty())
            error_ = "could not write " + path.string();
    }
}

// A withheld file keeps its relative path under extra/, so only the root folder differs between
// the two cases.
void PackageBuilder::writePublic(const std::string& relative, const std::vector<std::uint8_t>& bytes)
{
    if (serverOnly().count(relative))
        writeFile(options_.serverDir / "extra" / relative, bytes);
    else
        writeFile(options_.packageDir / "Public" / relative, bytes);
}

// Takes the bytes by value because they are scrambled in place before writing; the caller's data
// stays as it was.
void PackageBuilder::writeModel(const std::string& relative, std::vector<std::uint8_t> glb)
{
    modelKey_.scramble(glb);
    writePublic(relative, glb);
}

// Pictures the tests post to the server as a user's own uploads; never served
// or packaged: a 103 x 103 thumbnail, a 512 x 512 head texture and a 409 x 409
// 2D face, each of one flat colour, and a GIF of three frames.
void PackageBuilder::writeFixtures()
{
    const fs::path dir = options_.serverDir / "fixtures";
    auto flat = [](int side, std::uint32_t rgb) {
        rt::Image image(side, side);
        // Steps one RGBA pixel at a time; 0xC08060 is stored as 192, 128, 96 with full alpha.
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            image.rgba[i] = static_cast<std::uint8_t>(rgb >> 16);
            image.rgba[i + 1] = static_cast<std::uint8_t>(rgb >> 8);
            image.rgba[i + 2] = static_cast<std::uint8_t>(rgb);
            image.rgba[i + 3] = 255;
        }
        return image;
    };
    writeFile(dir / "face_thumb_103.jpg", jpegBytes(flat(103, 0xC08060), 92));
    writeFile(dir / "head_texture_512.jpg", jpegBytes(flat(512, 0x2050E0), 95));
    writeFile(dir / "face_2d_409.jpg", jpegBytes(flat(409, 0xE07020), 95));
    rt::GifEncoder gif;
    gif.setRepeat(0);
    for (std::uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        // Each pixel is one 0xAARRGGBB word, made opaque here; the stride passed below is in
        // bytes, 64 * 4 = 256.
        std::vector<std::uint32_t> pixels(64 * 64, 0xFF000000u | rgb);
        gif.addFrame(pixels.data(), 64, 64, 64 * sizeof(std::uint32_t), 10);
    }
    writeFile(dir / "make_3_frames.gif", gif.finish());
}

// Only fills jobs_; the files are made when workers call the closures. These run after the loops
// have ended, so they must capture loop values by copy and never by reference.
void PackageBuilder::addJobs()
{
    for (char sex : {'w', 'm'}) {
        const std::string S(1, sex);
        const std::string modelDir = "assets/" + S + "/model/";
        // Turns a function that makes a part into a job that builds, serialises, scrambles and
        // writes it. Each job has its own AvatarParts, and the file is named after the part's
        // code, so codes must differ within one sex or two jobs would write the same file.
        auto model = [this, sex, modelDir](std::function<PartModel(const AvatarParts&)> make) {
            jobs_.push_back([this, sex, modelDir, make] {
                PartModel m = make(AvatarParts(sex));
                writeModel(modelDir + m.code + ".m3d", ModelWriter::glb(m));
            });
        };
        model([](const AvatarParts& p) { return p.facePlane(); });
        for (int i = 1; i <= 6; ++i)
            model([i](const AvatarParts& p) { return p.face(i); });
        for (int i = 1; i <= 3; ++i)
            model([i](const AvatarParts& p) { return p.hair(i); });
        for (int n : {0, 1, 5000, 5001, 5002})
            model([n](const AvatarParts& p) { return p.suit(n); });
        for (int n : {0, 1}) {
            model([n](const AvatarParts& p) { return p.top(n); });
            model([n](const AvatarParts& p) { return p.trousers(n); });
            model([n](const AvatarParts& p) { return p.shoes(n); });
        }
        // The same calls with true supply the garments that itemModel repaints for texture
        // variants.
        model([](const AvatarParts& p) { return p.top(0, true); });
        model([](const AvatarParts& p) { return p.trousers(0, true); });
        model([](const AvatarParts& p) { return p.shoes(0, true); });

        for (const auto& motion : MotionLibrary::all()) {
            // The motion is copied into the job. One with a companion yields two files, the second
            // with "_v" added to its code.
            jobs_.push_back([this, S, motion] {
                std::string code = S + "mocy_" + motion.suffix;
                writeModel("assets/" + S + "/motion/" + code + ".m3d", MotionLibrary::motionGlb(code, motion));
                if (motion.companion)
                    writeModel("assets/" + S + "/motion/" + code + "_v.m3d", MotionLibrary::companionGlb(code + "_v", motion));
            });
        }

        jobs_.push_back([this, sex, S] {
            // The letter and word appear twice in the name, as in "wyifu_wyifuT01_0002.png", which
            // is the form serverOnly() lists and itemModel splits.
            for (const std::string word : {"yifu", "kuzi", "shoe"})
                for (int n : {1, 2})
                    writePublic("assets/" + S + "/texture/" + S + word + "_" + S + word + "T01_" + num(n) + ".png",
                                pngBytes(variantPicture(sex, word, n)));
            for (int n : {1, 2})
                writePublic("assets/" + S + "/glasses/" + S + "glasses_" + num(n) + ".png", pngBytes(Artwork::glasses(sex, n)));
        });

        // Built-in image tables.
        jobs_.push_back([this, sex, S] {
            // These go straight to writeFile, so the serverOnly() list does not apply to them.
            fs::path images = options_.packageDir / "res" / "images";
            writeFile(images / (S + "face_jm1.jpg"), jpegBytes(Artwork::headTexture(sex, 1, true, true), 92));
            writeFile(images / (S + "face_base.jpg"), jpegBytes(Artwork::headTexture(sex, 0, false, false), 95));
            writeFile(images / ("face_mask_" + S + ".png"), pngBytes(Artwork::faceMask3d(sex)));
            writeFile(images / ("face_frame_" + S + ".png"), pngBytes(Artwork::faceFrame(sex)));
            writeFile(images / ("face_ear_" + S + ".png"), pngBytes(Artwork::earOverlay(sex)));
            writeFile(images / (S + "body_001.jpg"), jpegBytes(Artwork::bodySkin(sex), 92));
            for (int i = 1; i <= 6; ++i)
                writeFile(images / ("mask_" + S + "face_" + num(i) + ".png"), pngBytes(Artwork::faceMask2d(sex, i)));
            writeFile(images / ("jy_" + S + ".png"), pngBytes(Artwork::overlayPicture(sex)));
            writeFile(images / ("mask_" + S + "face_eye.png"), pngBytes(Artwork::eyeGuide(sex)));
        });
    }
    // Pictures without a sex in their name are queued once, outside the loop.
    jobs_.push_back([this] {
        fs::path images = options_.packageDir / "res" / "images";
        writeFile(images / "face_mask_left.png", pngBytes(Artwork::halfMask(true)));
        writeFile(images / "face_mask_right.png", pngBytes(Artwork::halfMask(false)));
        writeFile(images / "xiaya.png", pngBytes(Artwork::teeth(false)));
        writeFile(images / "shangya.png", pngBytes(Artwork::teeth(true)));
        writeFile(images / "shetou.jpg", jpegBytes(Artwork::tongue(), 92));
        writeFile(images / "logoClass.png", pngBytes(Artwork::logo()));
    });
    jobs_.push_back([this] {
        for (int n : {1, 2, 3}) {
            // Numbers 1 and 3 request the same scene; 3 is then mirrored before encoding, so that
            // its thumbnail is mirrored too.
            rt::Image bg = Artwork::background(n != 2);
            if (n == 3)
                bg = mirrored(bg);
            writePublic("assets/background/bg_" + num(n) + ".jpg", jpegBytes(bg, 90));
            writePublic("material/bg/bg_" + num(n) + ".jpg", jpegBytes(Artwork::scaled(bg, kThumb, kThumb, true), 90));
        }
        // Written through writePublic and not writeModel, as the motion key is applied inside
        // MotionConfig::file.
        writePublic("material/motion.mx", MotionConfig::file(motionKey_));
        writeFixtures();
        std::string text = Catalogue::text(Catalogue::lines());
        writeFile(options_.serverDir / "material.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    });

    // Thumbnails: one job per catalogue item that names one.
    for (const auto& line : Catalogue::lines()) {
        if (line.type == "shinei")
            continue;
        for (const auto& item : line.items) {
            if (item.src.empty())
                continue;
            // Copied out because line is a reference that is gone by the time the job runs.
            char sex = line.sex;
            std::string type = line.type;
            jobs_.push_back([this, sex, type, item] {
                AvatarParts parts(sex);
                SoftRenderer r(kThumb, kThumb, backdropOf(sex));
                rt::Image thumb;
                // Used for all rendered items unless a matching motion replaces it.
                Rig::Pose rest = MotionLibrary::pose(MotionLibrary::Kind::Photo, 0, 10);
                if (type == "glasses") {
                    // Glasses are shown as a flat picture, numbered by the last four characters of
                    // the name, without the renderer.
                    thumb = Artwork::onBackdrop(Artwork::glasses(sex, std::stoi(item.name.substr(item.name.size() - 4))), kThumb, kThumb,
                                                backdropOf(sex));
                } else if (type == "mocy" || type == "body") {
                    // A whole figure is assembled: "body" wears suit 0 and shoes 0, "mocy" wears
                    // suit 1 and shoes 1.
                    PartModel face = parts.face(1), hair = parts.hair(1);
                    PartModel body = type == "body" ? parts.suit(0) : parts.suit(1);
                    PartModel feet = parts.shoes(type == "body" ? 0 : 1);
                    // The renderer stores pointers into these models, so they must stay alive
                    // until render() returns.
                    for (const PartModel* m : {&face, &hair, &body, &feet})
                        r.add(*m);
                    Rig::Pose pose = rest;
                    // Dropping six characters turns "wmocy_b001" into "b001". The matching motion
                    // is shown a quarter of the way in, frame 10 of 40 for example; with no match
                    // the rest pose stays.
                    for (const auto& motion : MotionLibrary::all())
                        if (type == "mocy" && item.name.substr(6) == motion.suffix)
                            pose = MotionLibrary::pose(motion.kind, motion.frames / 4, motion.frames);
                    thumb = r.render(pose, 15.0f, 0.04f);
                } else if (type == "hair" || type == "face") {
                    PartModel a = itemModel(parts, sex, item.name);
                    // Hair is shown on face 1 and a face under hair 1, so neither floats alone.
                    PartModel b = type == "hair" ? parts.face(1) : parts.hair(1);
                    r.add(a);
                    r.add(b);
                    thumb = r.render(rest, 20.0f);
                } else {
                    PartModel m = itemModel(parts, sex, item.name);
                    r.add(m);
                    thumb = r.render(rest, 20.0f);
                }
                // Going through writePublic lets a withheld item's thumbnail be withheld as well.
                writePublic("material/" + std::string(1, sex) + "/" + item.src, pngBytes(thumb));
            });
        }
    }
}

// Returns the first write error, or an empty string when every write succeeded.
std::string PackageBuilder::run()
{
    std::error_code ec;
    // Outputs of earlier runs could hold files that are now server-only. res/images is
    // only overwritten: other parts of the package may read from that folder too.
    fs::remove_all(options_.packageDir / "Public", ec);
    fs::remove_all(options_.serverDir / "extra", ec);
    // The queue must be complete before a thread starts, because workers read jobs_ without a
    // lock.
    addJobs();
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker. With 3 jobs and 2 workers,
        // the values 3 and 4 are the ones that end the loops.
        for (std::size_t i = next++; i < jobs_.size(); i = next++)
            jobs_[i]();
    };
    std::vector<std::thread> threads;
    // A thread count of 0 still starts one worker.
    for (unsigned t = 0; t < std::max(1u, options_.threads); ++t)
        threads.emplace_back(worker);
    for (auto& t : threads)
        t.join();
    // No lock is needed here, since every thread that could write it has been joined.
    return error_;
}

}  // namespace tovira::assets
