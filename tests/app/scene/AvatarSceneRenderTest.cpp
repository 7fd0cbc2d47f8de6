/*
 * Loads one sex's default dress through the avatar load, draws it frame by frame and compares
 * pixels, node matrices and material layers with what the motion should give. The fixture takes
 * loading and drawing from its base and adds the MotionUtils that keeps companion and camera on
 * the clock, App::mesh. A test has to call load() before it uses App::mesh or looks up a companion
 * in App::Array_char, since both come from the load.
 */
#include "tests/app/scene/LoadedAvatarScene.h"

#include "app/App.h"
#include "app/main/load/AvatarLoad.h"
#include "app/main/load/MotionEffectConfig.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/MotionUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "tests/runtime/io/LoopPump.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tovira;
namespace fs = std::filesystem;

namespace {

// Compares element by element with a tolerance of 1e-4, so that float rounding does not count as a
// difference.
bool near(const glm::mat4& a, const glm::mat4& b)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > 1e-4f)
                return false;
    return true;
}

// Share of the pixels in the viewport's middle column that differ from the clear colour.
double coveredColumn(const rt::Image& image, const glm::vec3& clear)
{
    int differing = 0;
    const int x = image.width / 2;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* p = image.pixel(x, y);
        // The pixels are bytes and the clear colour runs from 0 to 1, hence the factor 255. The
        // three differences are summed: 8 on each channel gives 24 and still counts as background,
        // 9 on each gives 27 and counts as drawn.
        if (std::abs(p[0] - clear.r * 255) + std::abs(p[1] - clear.g * 255) + std::abs(p[2] - clear.b * 255) > 24)
            ++differing;
    }
    // An image without rows gives 0 instead of a division by zero.
    return image.height ? static_cast<double>(differing) / image.height : 0;
}

// The real package's avatar loaded by the avatar load into a scene the size
// of a 480 x 720 screen, with the per-frame synchronisation on.
class AvatarScene : public tovira::test::LoadedAvatarScene<::testing::TestWithParam<std::string>> {
protected:
    void SetUp() override
    {
        LoadedAvatarScene::SetUp();
        // A skip inside the base SetUp() returns only from that function, so it has to be checked
        // again here.
        if (IsSkipped())
            return;
        sync_ = std::make_unique<MotionUtils>();
    }
    void TearDown() override
    {
        sync_.reset();
        LoadedAvatarScene::TearDown();
    }

    // Loads the sex's default dress wearing `motion`.
    void load(const std::string& s, const std::string& motion)
    {
        RoleVO dress = AvatarUtils::defaultDress(s);
        // The motion is passed without its sex letter: "w" and "mocy_a000" make "wmocy_a000".
        dress.motion = s + motion;
        LoadedAvatarScene::load(dress);
        App::motionSynchroEnabled = true;
    }

    std::unique_ptr<MotionUtils> sync_;
};

}  // namespace

TEST_P(AvatarScene, TheLoadedAvatarIsDrawnAndWithRotationOffTheCompanionAndCameraFollowTheClock)
{
    const std::string s = GetParam();
    load(s, "mocy_a000");
    auto companion = App::Array_char.at(s + "mocy_a000_v");
    rt::Node* cam1 = companion->find("cam_1");
    ASSERT_NE(cam1, nullptr);
    int companions = 0;
    for (const auto& child : App::scene->children())
        companions += child->isModelRoot() && child->name().ends_with("_v");
    EXPECT_EQ(companions, 1);
    EXPECT_TRUE(near(App::scene->camera()->worldMatrix(), cam1->worldMatrix()));

    App::bodyRotationEnabled = false;
    rt::Image frame;
    for (int i = 0; i < 12; ++i) {
        frame = drawFrame();
        EXPECT_EQ(cam1->currentFrame(), App::mesh->currentFrame());
        EXPECT_TRUE(near(App::scene->camera()->worldMatrix(), cam1->worldMatrix())) << "frame " << i;
    }
    // Twelve draws end on frame 11 because the first one shows frame 0.
    EXPECT_EQ(App::mesh->currentFrame(), 11);
    EXPECT_GT(coveredColumn(frame, App::scene->clearColor()), 0.25) << "the avatar should be drawn";
}

TEST_P(AvatarScene, TheHeartMotionSwitchesItsEffectPicturesOnTheConfiguredFrames)
{
    const std::string s = GetParam();
    bool configured = false;
    MotionEffectConfig config([&] { configured = true; });
    ASSERT_TRUE(rt::test::pumpUntil(loop_, [&] { return configured; }));
    load(s, "mocy_a001");
    rt::Node& companion = *App::Array_char.at(s + "mocy_a001_v");
    auto picture = [&](const char* material) { return companion.findMaterial(material)->layers().front(); };
    // Both source layers are fetched before any frame is drawn and later compared by pointer, so
    // the checks tell which layer object a material holds, not what it looks like.
    const auto pic1 = picture("fx_pic1");
    const auto pic2 = picture("fx_pic2");
    struct Expect {
        std::shared_ptr<rt::MaterialLayer> show, show2;
    };
    std::map<int, Expect> expected;
    for (int f = 10; f <= 14; ++f)
        expected[f] = {pic2, pic1};
    expected[15] = {pic1, pic1};
    for (int f = 30; f <= 34; ++f)
        expected[f] = {pic2, pic1};
    for (int i = 0; i <= 34; ++i) {
        drawFrame();
        const int f = static_cast<int>(App::mesh->currentFrame());
        if (!expected.count(f))
            continue;
        EXPECT_EQ(picture("fx_show"), expected[f].show) << "frame " << f;
        EXPECT_EQ(picture("fx_show2"), expected[f].show2) << "frame " << f;
        // A checked frame is struck off, so an empty map at the end proves that the 35 draws
        // reached all 11 listed frames.
        expected.erase(f);
    }
    EXPECT_TRUE(expected.empty()) << "every listed frame was drawn";
}

INSTANTIATE_TEST_SUITE_P(BothSexes, AvatarScene, ::testing::Values("w", "m"));
