/*
 * Builds the small world the avatar tests run in: generated models and pictures in a temporary
 * folder or on the asset server, and App's global services set up to use them. The constructor
 * resets and fills App and the destructor empties it again, so only one package may live at a
 * time. The put methods make a file's bytes, scramble them where the loader expects it, and hand
 * them to write(), which chooses package or server. Afterwards pumpUntil() lets real background
 * work finish, while advance() moves the manual clock.
 */
#include "AvatarPackage.h"

#include "GlbFixture.h"

#include "app/App.h"
#include "app/ambrook/display/GameView.h"
#include "app/main/Textures.h"
#include "runtime/io/FileIO.h"
#include "runtime/io/HttpClient.h"
#include "runtime/io/Paths.h"
#include "runtime/io/Zlib.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Scene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>

namespace tovira::test {

namespace fs = std::filesystem;

const Key7 AvatarPackage::kModelKey{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED};

namespace {

// Adds the seven key bytes in turn to the first 1024 bytes and leaves the rest as it is. Sums wrap
// at 256: with the model key, 0xF0 at index 0 becomes 0xF0 + 0x21 = 0x11, and index 7 uses 0x21
// again. The bytes are taken by value, so the caller's copy is unchanged.
std::vector<std::uint8_t> scramble(std::vector<std::uint8_t> bytes, const Key7& key = AvatarPackage::kModelKey)
{
    for (std::size_t i = 0; i < bytes.size() && i < 1024; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + key[i % 7]);
    return bytes;
}

// Fills all four channels with one value; the tests tell these pictures apart by size, not by
// content.
std::vector<std::uint8_t> jpeg(int w, int h)
{
    rt::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(static_cast<std::size_t>(w * h * 4), 200);
    return rt::encodeJpeg(image, 90).value();
}

}  // namespace

std::vector<std::uint8_t> AvatarPackage::modelBytes(const std::string& name)
{
    rt::test::GlbFixture f;
    const int root = f.addNode("root", -1);
    // Skips the sex letter and takes the next four: wface_0001 gives "face", wmocy_a000 gives
    // "mocy". Names of five letters or fewer are used whole.
    const std::string kind = name.size() > 5 ? name.substr(1, 4) : name;
    // The face plane's name also gives the kind "face", so it has to be kept out of this branch.
    if (kind == "face" && !name.ends_with("facePlane")) {
        const int face = f.addNode("face", root);
        f.attachQuad(face, {f.addColorMaterial("face", {1, 1, 1, 1}), f.addColorMaterial("shangya", {1, 1, 1, 1})});
        for (const char* part : {"xiaya", "shetou", "glasses"})
            f.attachQuad(f.addNode(part, face), {f.addColorMaterial(part, {1, 1, 1, 1})});
    } else if (name.ends_with("facePlane")) {
        f.attachQuad(f.addNode("facePlane", root), {f.addColorMaterial("facePlane", {1, 1, 1, 1})});
    } else if (name.ends_with("_v")) {
        const int cam = f.addNode("cam_1", root, {0, 1, -10});
        std::vector<glm::vec3> path;
        for (int i = 0; i < kMotionFrames; ++i)
            path.push_back({static_cast<float>(i), 1, -10});
        f.addTranslationTrack(cam, path);
        const int fx = f.addNode("fx", root);
        std::vector<int> materials;
        // Each picture is one pixel larger than the one before, so a test can tell by width which
        // material it is looking at.
        int side = 1;
        for (const char* m : {"fx_show", "fx_show2", "fx_pic1", "fx_pic2"}) {
            materials.push_back(f.addMaterial(m, std::string(m) + ".png", rt::test::solidPng(side, side, 0xFF0000FF)));
            ++side;
        }
        f.attachQuad(fx, materials);
    } else if (kind.starts_with("mo")) {
        // The track sits on a node called "hair", the same name the hair model gives its mesh
        // below. Keep the two equal.
        const int hair = f.addNode("hair", root);
        std::vector<glm::vec3> path;
        for (int i = 0; i < kMotionFrames; ++i)
            path.push_back({0, static_cast<float>(i) * 0.1f, 0});
        f.addTranslationTrack(hair, path);
    } else {
        // A part's mesh and material carry the model's name, as a texture
        // variant's model must; the hair's mesh is its clock.
        f.attachQuad(f.addNode(kind == "hair" ? "hair" : name, root), {f.addColorMaterial(name, {0, 0, 1, 1})});
    }
    return f.bytes();
}

AvatarPackage::AvatarPackage()
{
    // The process id and test name keep parallel runs apart. A test must be running, since
    // current_test_info() is null otherwise, and a second package in the same test would wipe the
    // first one's folder.
    dir_ = fs::temp_directory_path() / ("tovira-scene-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Public");
    fs::create_directories(dir_ / "res" / "images");
    const fs::path images = dir_ / "res" / "images";
    for (const std::string s : {"w", "m"}) {
        // The built-in face is 16 px wide while the other pictures are 4 px, and tests rely on
        // that width to recognise it.
        rt::FileIO::writeNow(images / (s + "face_jm1.jpg"), jpeg(16, 16));
        rt::FileIO::writeNow(images / (s + "body_001.jpg"), jpeg(4, 4));
    }
    rt::FileIO::writeNow(images / "shetou.jpg", jpeg(4, 4));
    for (const char* teeth : {"xiaya.png", "shangya.png"})
        rt::FileIO::writeNow(images / teeth, rt::test::solidPng(4, 4, 0xFFFFFFFF));

    // State left by an earlier test is dropped before anything is configured. The loop comes next,
    // since the file and HTTP services are built on it.
    App::reset();
    Settings settings = Settings::defaults();
    // This must be the key that scramble() adds by default, or the generated models could not be
    // read back.
    settings.modelKey = kModelKey;
    settings.assetBase = server_.base();
    settings.packageDir = dir_;
    App::configure(settings);
    App::loop = &loop_;
    App::files = std::make_shared<rt::FileIO>(loop_);
    App::http = std::make_shared<rt::HttpClient>(loop_);
    App::paths = std::make_shared<rt::Paths>(dir_ / "docs", dir_ / "storage", dir_);
    App::SCENE_WIDTH = 480;
    App::SCENE_HEIGHT = 720;
    GameView::game_width = 640;
    GameView::game_height = 960;
    App::scene = std::make_shared<rt::Scene>();
    App::scene->registerReader(std::make_shared<rt::GlbReader>());
    // The background plane's expected height is worked out from this 480 x 540 shape, so a change
    // here changes that test's numbers.
    App::scene->setViewport({0, 0, 480, 540});
    App::mc_tex = std::make_shared<Textures>(dir_ / "res" / "images");
}

AvatarPackage::~AvatarPackage()
{
    // The services that hold loop_ are let go while it still exists, since members are destroyed
    // only after this body. The folder goes last, when nothing in App uses it any longer.
    App::loader.reset();
    App::http.reset();
    App::files.reset();
    App::paths.reset();
    App::loop = nullptr;
    App::reset();
    fs::remove_all(dir_);
}

void AvatarPackage::write(const std::string& relative, const std::vector<std::uint8_t>& bytes, bool packaged)
{
    if (packaged)
        ASSERT_TRUE(rt::FileIO::writeNow(dir_ / "Public" / relative, bytes));
    else
        server_.put(relative, bytes);
}

void AvatarPackage::putModel(const std::string& sex, const std::string& folder, const std::string& name,
                             bool packaged)
{
    write("assets/" + sex + "/" + folder + "/" + name + ".m3d", scramble(modelBytes(name)), packaged);
}

void AvatarPackage::putDefaultDress(const std::string& s, bool packaged)
{
    for (const std::string name : {"face_0001", "hair_0001", "facePlane", "suit_0000", "shoe_0000"})
        putModel(s, "model", s + name, packaged);
    putModel(s, "motion", s + "mocy_a000", packaged);
    putModel(s, "motion", s + "mocy_a000_v", packaged);
}

void AvatarPackage::putMotionConfig(const std::string& xml)
{
    // The text is scrambled first and compressed second, so a reader has to inflate before it
    // removes the key. The key is App::KEY here, not the model key.
    write("material/motion.mx", rt::Zlib::deflate(scramble(std::vector<std::uint8_t>(xml.begin(), xml.end()), App::KEY)),
          true);
}

void AvatarPackage::putPicture(const std::string& relative, int w, int h, bool packaged)
{
    write(relative, rt::test::solidPng(w, h, 0x00FF00FF), packaged);
}

// Returns at once, without running anything, if done() already holds. Timers set for a later
// virtual time never fire here, so a condition that depends on one needs advance() first;
// otherwise this returns false after 20 real seconds.
bool AvatarPackage::pumpUntil(const std::function<bool()>& done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        // Waits up to 5 ms of real time for a worker to post, which keeps the loop from spinning
        // at full speed.
        loop_.waitForPosted(std::chrono::milliseconds(5));
        loop_.runPosted();
        loop_.runDueTimers();
    }
    return true;
}

void AvatarPackage::advance(double ms)
{
    clock_.advance(ms);
    // Timers run before posted work, so whatever a timer posts is handled in the same call. Work
    // still under way on another thread is not waited for; that needs pumpUntil().
    loop_.runDueTimers();
    loop_.runPosted();
}

std::vector<std::string> companionsInScene()
{
    std::vector<std::string> out;
    for (const auto& child : App::scene->children())
        if (child->isModelRoot() && child->name().ends_with("_v"))
            out.push_back(child->name());
    return out;
}

// False for an empty slot as well as for a part that is loaded but not yet entered. Only a direct
// child of the scene counts.
bool inScene(const std::string& key)
{
    auto part = App::bodys[key];
    return part && part->parent() == App::scene.get();
}

}  // namespace tovira::test
