/*
 * Builds the default avatar of each sex from the generated package, renders it and checks by pixel
 * counts that a figure is there and that it moves. The order matters: the model files are queued
 * and loaded, their trees get materials and enter App::Array_char, the body parts are picked from
 * there, and only then are textures, motion and camera applied and frames drawn. A separate test
 * compares the built-in pictures with the sizes the photo code relies on.
 */
#include "tests/app/avatar/PackageScene.h"

#include "app/App.h"
#include "app/loaders/ModelLoader.h"
#include "app/loaders/QueueLoader.h"
#include "app/main/Textures.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "tests/runtime/io/LoopPump.h"
#include "runtime/core/Loop.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/FileIO.h"
#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace tovira;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 360;
constexpr int kScreenHeight = 640;
// The viewport is three quarters of the screen height: 640 - 160 = 480.
constexpr int kHeight = kScreenHeight - kScreenHeight / 4;

bool differsFromClear(const rt::Image& image, int x, int y, const glm::vec3& clear);

// Pixels of the central box (the middle third each way) that differ from `clear`.
double coveredMiddle(const rt::Image& image, const glm::vec3& clear)
{
    // For an image of 360 by 480 the box spans x 120 to 239 and y 160 to 319, which is 19200
    // pixels.
    int differing = 0;
    int total = 0;
    for (int y = image.height / 3; y < image.height * 2 / 3; ++y)
        for (int x = image.width / 3; x < image.width * 2 / 3; ++x) {
            ++total;
            if (differsFromClear(image, x, y, clear))
                ++differing;
        }
    // An image too small to have a middle box gives 0 instead of a division by zero.
    return total ? static_cast<double>(differing) / total : 0;
}

bool differsFromClear(const rt::Image& image, int x, int y, const glm::vec3& clear)
{
    const std::uint8_t* p = image.pixel(x, y);
    // The clear colour runs from 0 to 1 and is scaled to bytes. The three channel differences are
    // added, so 8 in each gives 24 and still counts as equal, which hides small shading or
    // rounding noise. Alpha is ignored.
    return std::abs(p[0] - clear.r * 255) + std::abs(p[1] - clear.g * 255) + std::abs(p[2] - clear.b * 255) > 24;
}

int changedPixels(const rt::Image& a, const rt::Image& b)
{
    int changed = 0;
    // Stops at the end of the shorter buffer, so images of unequal size are compared only over
    // their common bytes. The threshold is the one used against the clear colour.
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                std::abs(a.rgba[i + 2] - b.rgba[i + 2]) > 24)
            ++changed;
    return changed;
}

using AvatarRender = tovira::test::PackageScene<::testing::TestWithParam<std::string>>;

}  // namespace

// The default avatar of each sex as the assembly builds it: face, hair, face
// plane, bare body, bare feet, the idle motion and its companion model.
TEST_P(AvatarRender, TheDefaultAvatarRendersFromThePackageAndMoves)
{
    const std::string s = GetParam();
    App::sex = s;
    // The role must name its face texture before getDefaultFaceBmp() is called, since the check
    // below needs the resulting picture in App::currentfaceBmp.
    App::me_info = std::make_shared<RoleVO>();
    App::me_info->defaultfaceTexture = s + "face_jm1";
    App::me_info->glasses = s + "glasses_0000";
    App::scene->setViewport({0, 0, kWidth, kHeight});
    AvatarUtils::getDefaultFaceBmp();
    ASSERT_TRUE(App::currentfaceBmp);

    const std::string motion = s + "mocy_a000";
    // An entry with a key becomes a body part under that key. The motion and its "_v" companion
    // have an empty key: they are loaded with the rest but never enter App::bodys.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"face", "model/" + s + "face_0001"}, {"hair", "model/" + s + "hair_0001"},
        {"facePlane", "model/" + s + "facePlane"}, {"suit", "model/" + s + "suit_0000"},
        {"shoe", "model/" + s + "shoe_0000"}, {"", "motion/" + motion}, {"", "motion/" + motion + "_v"}};
    App::loader = std::make_shared<QueueLoader>();
    for (const auto& [key, file] : files)
        App::loader->add("assets/" + s + "/" + file + ".m3d");
    bool complete = false;
    rt::ScopedConnection c = App::loader->on(QueueLoader::COMPLETE, [&](rt::Event&) { complete = true; });
    App::loader->load();
    // Loading only proceeds while the loop is pumped. The limit of 60 seconds leaves room for real
    // model files.
    ASSERT_TRUE(rt::test::pumpUntil(loop_, [&] { return complete; }, std::chrono::seconds(60)));

    for (const auto& [path, loader] : App::loader->getObjects()) {
        const std::string name = AvatarUtils::getName(path);
        auto tree = loader->object();
        ASSERT_TRUE(tree) << path;
        // Skips the sex letter: "wmocy_a000" has "mo" at position 1 and is a plain motion, which
        // needs no materials. "wmocy_a000_v" does too, but its ending marks the companion, which
        // is prepared like the models.
        const bool plainMotion = name.substr(1, 2) == "mo" && !name.ends_with("_v");
        if (!plainMotion) {
            tree->visit([](rt::Node& node) {
                if (node.isMesh())
                    Scene3DUtil::avatarInit(static_cast<rt::Mesh&>(node));
            });
            AvatarUtils::setBodyTexture(*tree);
        }
        // Array_char shares ownership of the tree, so it stays alive when the loader is cleared
        // below.
        App::Array_char[name] = tree;
    }
    App::loader->clear();
    for (const auto& [key, file] : files)
        if (!key.empty())
            App::bodys[key] = App::Array_char.at(AvatarUtils::getName(file + ".m3d"));

    AvatarUtils::setGlassesTextures();
    AvatarUtils::setTongueTextures();
    AvatarUtils::setFaceTexture(*App::currentfaceBmp);
    App::motionNow = std::make_shared<MotionVO>(MotionVO{motion});
    auto companion = App::Array_char.at(motion + "_v");
    App::scene->addChild(companion);
    rt::Node* cam1 = companion->find("cam_1");
    ASSERT_NE(cam1, nullptr);
    // Gives the camera a starting pose from the companion; the render callback below replaces it
    // with the world transform on each frame.
    App::scene->camera()->copyTransformFrom(*cam1, rt::Space::Local);
    AvatarUtils::appendMotion();
    // The mesh from the hair model serves as the clock: its current frame tells how far the motion
    // has run.
    App::mesh = AvatarUtils::getMesh3D(*App::bodys.at("hair"));
    ASSERT_TRUE(App::mesh);
    for (const auto& [key, part] : App::bodys)
        App::scene->addChild(part);
    App::bodys.at("facePlane")->setVisible(false);
    AvatarUtils::playAnimation();

    // The per-frame synchronisation: the companion follows the clock, the camera follows "cam_1".
    rt::ScopedConnection sync = App::scene->onRender([&] {
        // The companion is moved first, because "cam_1" hangs below it and its world transform is
        // read straight afterwards.
        companion->gotoAndStop(App::mesh->currentFrame());
        App::scene->camera()->copyTransformFrom(*cam1, rt::Space::World);
    });

    // The first drawing shows frame 0, so ten further drawings must bring the clock to frame 10.
    const rt::Image first = drawFrame();
    ASSERT_EQ(App::mesh->currentFrame(), 0);
    rt::Image tenth;
    for (int f = 1; f <= 10; ++f)
        tenth = drawFrame();
    EXPECT_EQ(App::mesh->currentFrame(), 10);

    const fs::path artifacts = std::getenv("TOVIRA_TEST_ARTIFACTS") ? std::getenv("TOVIRA_TEST_ARTIFACTS")
                                                                    : tovira::build::kTestArtifactsDir;
    // The pictures are written before the pixel checks, so they can be looked at when one of those
    // checks fails.
    fs::create_directories(artifacts);
    const auto png = rt::encodePng(first).value();
    ASSERT_TRUE(rt::FileIO::writeNow(artifacts / ("avatar-" + s + ".png"), png));
    rt::FileIO::writeNow(artifacts / ("avatar-" + s + "-frame10.png"), rt::encodePng(tenth).value());

    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(first.height, kHeight);
    EXPECT_TRUE(differsFromClear(first, kWidth / 2, kHeight / 2, App::scene->clearColor()))
        << "the figure should stand in the middle of the viewport";
    // Of the 19200 pixels in the middle box more than 2880 must differ, which a few stray pixels
    // cannot reach.
    EXPECT_GT(coveredMiddle(first, App::scene->clearColor()), 0.15) << "the figure should cover the middle";
    EXPECT_GT(changedPixels(first, tenth), 200) << "the figure should move between frames 0 and 10";
}

INSTANTIATE_TEST_SUITE_P(BothSexes, AvatarRender, ::testing::Values("w", "m"));

// The app's table of built-in pictures against what the asset generator packs:
// every member is there and decodes, the photo flow's masks and frames are the
// frame rectangle's size, and the head-texture pieces share the base face's size.
TEST(BuiltInPictures, EveryMemberComesFromThePackageInTheSizeThePhotoFlowExpects)
{
    const fs::path package = tovira::build::kPackageDir;
    // The pictures exist only after the asset generator has run, so a missing folder skips this
    // test instead of failing it.
    if (!fs::exists(package / "res" / "images"))
        GTEST_SKIP() << "no generated package in " << package << " (build the asset generator first)";
    Textures textures(package / "res" / "images");
    std::map<std::string, std::pair<int, int>> size;
    for (const Textures::Member& member : Textures::members()) {
        auto bitmap = textures.get(member.name);
        ASSERT_TRUE(bitmap) << member.name;
        size[member.name] = {bitmap->width(), bitmap->height()};
        // The first picture is still held by bitmap, so equal addresses could only mean that the
        // same object was handed out twice.
        EXPECT_NE(bitmap.get(), textures.get(member.name).get()) << "each request makes a new picture";
        // Masked copies onto a JPEG base face must blend over it, which needs an opaque picture.
        EXPECT_EQ(bitmap->transparent(), std::string_view(member.extension) != "jpg") << member.name;
    }
    const std::pair<int, int> frame{static_cast<int>(App::LINE_FRAME_WIDTH), static_cast<int>(App::LINE_FRAME_HEIGHT)};
    for (const std::string s : {"w", "m"}) {
        EXPECT_EQ(size.at("face_mask_" + s), frame) << s;
        EXPECT_EQ(size.at("face_frame_" + s), frame) << s;
        const auto base = size.at(s + "face_base");
        // The base face only has a minimum size, but the ear and the two masks must match it
        // exactly. As both masks are shared by the sexes, the two base faces must also be equal in
        // size.
        EXPECT_GE(base.first, 396) << s;
        EXPECT_GE(base.second, 400) << s;
        EXPECT_EQ(size.at("face_ear_" + s), base) << s;
        EXPECT_EQ(size.at("face_mask_left"), base) << s;
        EXPECT_EQ(size.at("face_mask_right"), base) << s;
        const auto face = size.at(s + "face_jm1");
        EXPECT_GE(face.first, 409) << s;
        EXPECT_GE(face.second, 409) << s;
    }
}
