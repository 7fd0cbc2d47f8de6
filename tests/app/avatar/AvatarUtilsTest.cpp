/*
 * Tests the helpers that dress and animate the avatar, on small hand-made scenes instead of
 * package files. The fixture fills the global App state with a face and a hair model, because the
 * AvatarUtils calls find their parts there and not in their arguments. Tests then call a helper
 * and look at the materials, visibility, labels or parents it leaves behind. The plain tests cover
 * name parsing, cut-out layers, background fitting and bitmap scaling, which need no scene.
 */
#include "app/App.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/BackgroundFit.h"
#include "app/utils/MyMatrixUtils.h"
#include "app/utils/Scene3DUtil.h"
#include "runtime/display/BitmapData.h"
#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Plane.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <gtest/gtest.h>

using namespace tovira;

namespace {

// Makes a material with a single texture of 2 by 2 pixels. The file name given to the texture
// matters more than its pixels, as avatarInit is expected to treat PNG and JPEG pictures
// differently.
std::shared_ptr<rt::Material> pictured(const std::string& name, const std::string& picture)
{
    auto m = std::make_shared<rt::Material>(name);
    m->addLayer(std::make_shared<rt::TextureLayer>(rt::Texture::fromImage(rt::Image(2, 2), picture)));
    return m;
}

int cutOuts(const rt::Material& m)
{
    int n = 0;
    for (const auto& layer : m.layers())
        n += layer->kind() == rt::MaterialLayer::Kind::AlphaCut;
    return n;
}

// One key per frame, moved to x equal to the frame number: keys(3) gives x 0, 1 and 2. The flag
// marks the translation as set in each key.
std::vector<rt::Keyframe> keys(int frames)
{
    std::vector<rt::Keyframe> out(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        out[static_cast<std::size_t>(f)].translation = glm::vec3(static_cast<float>(f), 0, 0);
        out[static_cast<std::size_t>(f)].hasTranslation = true;
    }
    return out;
}

// Two model roots in the scene: the face holds the head, which holds the glasses, and the hair
// holds a pivot and the mesh used as the clock. App is reset before and after each test, because
// it is global and would carry parts over.
class AvatarUtilsScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::reset();
        App::scene = std::make_shared<rt::Scene>();
        face = rt::Node::create("wface_0001");
        face->setModelRoot(true);
        head = rt::makePlane("face", 1, 1, 1, pictured("face", "wface_jm1.jpg"));
        glasses = rt::makePlane("glasses", 1, 1, 1, pictured("glasses", "glasses.png"));
        face->addChild(head);
        head->addChild(glasses);
        hair = rt::Node::create("whair_0001");
        hair->setModelRoot(true);
        clock = rt::makePlane("hair", 1, 1, 1, pictured("hair", "hair.png"));
        hair->addChild(rt::Node::create("pivot"));
        hair->addChild(clock);
        // The null entry stands for a slot with nothing worn, so helpers that go through the parts
        // have to step over it.
        App::bodys = {{"face", face}, {"hair", hair}, {"yifu", nullptr}};
        App::scene->addChild(face);
        App::scene->addChild(hair);
    }
    void TearDown() override { App::reset(); }

    std::shared_ptr<rt::Node> face, hair;
    std::shared_ptr<rt::Mesh> head, glasses, clock;
};

}  // namespace

// The version tag is cut out of the middle while a final "_v" survives: "X_ver2_v" becomes "X_v",
// so a companion does not get the name of its motion.
TEST(AvatarUtilsCodes, GetNameDropsTheSuffixAndAVersionTagButKeepsACompanionsV)
{
    const std::pair<const char*, const char*> cases[] = {
        {"assets/m/model/mhair_0001.m3d", "mhair_0001"},
        {"assets/w/motion/wmocy_a000_v.m3d", "wmocy_a000_v"},
        {"assets/w/model/X_ver2.m3d", "X"},
        {"assets/w/motion/X_ver2_v.m3d", "X_v"},
        {"plain.m3d", "plain"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(AvatarUtils::getName(path), name) << path;
}

TEST(AvatarUtilsCodes, CountsMatchesTellsNullsAndFindsTheDressModel)
{
    EXPECT_EQ(AvatarUtils::getMatchAmount("0", "_"), 0);
    EXPECT_EQ(AvatarUtils::getMatchAmount("wshoe_0000", "_"), 1);
    EXPECT_EQ(AvatarUtils::getMatchAmount("wyifu_0003_02", "_"), 2);
    // A lone opening parenthesis is not a valid regular expression, so this must be counted as
    // plain text.
    EXPECT_EQ(AvatarUtils::getMatchAmount("abc", "("), 0);
    // A missing value, an empty string and the text "0" all mean that nothing is set.
    for (const auto& value : {std::optional<std::string>(), std::optional<std::string>(""),
                              std::optional<std::string>("0")})
        EXPECT_TRUE(AvatarUtils::isNull(value));
    EXPECT_FALSE(AvatarUtils::isNull(std::string("bg_0000")));
    // Keeps only the part between the two underscores, without the sex letter and the colour
    // number.
    EXPECT_EQ(AvatarUtils::getDressModel("w_yifu0003_02"), "yifu0003");
}

TEST(Scene3DUtilTest, GivesPngTexturesExactlyOneCutOutHoweverOftenItRuns)
{
    struct Case {
        std::string mesh;
        std::shared_ptr<rt::Material> material;
        int cutOuts;
    };
    // Already has a cut-out before the first run, so its count must stay at 1.
    auto withCut = pictured("skin", "skin.png");
    withCut->addLayer(std::make_shared<rt::AlphaCutLayer>(0.5f));
    auto colourOnly = std::make_shared<rt::Material>("c");
    colourOnly->addLayer(std::make_shared<rt::ColorLayer>(0xFF0000));
    Case cases[] = {
        {"body", pictured("body", "wbody_001.jpg"), 0},
        {"hair", pictured("hair", "hair.png"), 1},
        {"body", withCut, 1},
        {"glasses_l", pictured("glasses", "glasses.png"), 0},
        {"body", colourOnly, 0},
    };
    for (Case& c : cases) {
        auto mesh = rt::makePlane(c.mesh, 1, 1, 1, c.material);
        // Three runs on the same material would leave three layers if the existing one were not
        // noticed.
        for (int run = 0; run < 3; ++run)
            Scene3DUtil::avatarInit(*mesh);
        EXPECT_EQ(cutOuts(*c.material), c.cutOuts) << c.mesh << " " << c.material->name();
        // These settings hold for each case, including those that get no cut-out.
        EXPECT_TRUE(c.material->twoSided());
        EXPECT_FALSE(c.material->lit());
        EXPECT_FALSE(mesh->cullable());
    }
}

TEST_F(AvatarUtilsScene, SetTexGivesItsCopyACutOutUnlessItHasASecondLayerOrIsTheGlasses)
{
    // At 4 pixels wide it can be told from the 2 by 2 picture the fixture puts on each material.
    rt::BitmapData picture(4, 4, false, 0xFF00FF00);
    auto original = head->surfaces()[0].material;
    // The material to replace is looked for below the given node, so passing the face root reaches
    // the surface of the head. The original must stay as it was, since other meshes may share it.
    AvatarUtils::set_tex(*original, picture, *face);
    auto copy = head->surfaces()[0].material;
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->name(), "face");
    EXPECT_EQ(cutOuts(*copy), 1);
    EXPECT_EQ(copy->firstTextureLayer()->texture()->width(), 4);
    EXPECT_EQ(cutOuts(*original), 0);

    AvatarUtils::set_tex(*copy, picture, *face);  // already has a second layer
    // The copy has a texture and a cut-out after the first call; a third layer would mean that the
    // cut-out was added again.
    EXPECT_EQ(head->surfaces()[0].material->layers().size(), 2u);

    AvatarUtils::set_tex(*glasses->surfaces()[0].material, picture, *glasses);
    EXPECT_EQ(glasses->surfaces()[0].material->layers().size(), 1u);
}

TEST_F(AvatarUtilsScene, SetFaceTextureReplacesTheFaceMaterialOnTheFacePartWithAnUnlitCopy)
{
    auto original = head->surfaces()[0].material;
    // At 8 pixels wide the new picture is recognisable on the head. Unlike set_tex, this call is
    // expected to add no cut-out.
    AvatarUtils::setFaceTexture(rt::BitmapData(8, 8, false, 0xFF112233));
    auto now = head->surfaces()[0].material;
    ASSERT_NE(now, original);
    EXPECT_FALSE(now->lit());
    EXPECT_EQ(now->firstTextureLayer()->texture()->width(), 8);
    EXPECT_EQ(cutOuts(*now), 0);
}

TEST_F(AvatarUtilsScene, GlassesAreHiddenWithoutACodeOrForACodeEndingInZerosAndShownOnLayerTwo)
{
    App::me_info = std::make_shared<RoleVO>();
    for (const auto& code : {std::optional<std::string>(), std::optional<std::string>("wglasses_0000")}) {
        // Shown again before each code, so that hidden glasses can only be the result of the call.
        glasses->setVisible(true);
        App::me_info->glasses = code;
        AvatarUtils::setGlassesTextures();
        EXPECT_FALSE(glasses->visible());
    }
    App::me_info->glasses = "wglasses_0002";
    // Filed under its code before the call, so the picture is found in the table and nothing has
    // to be loaded.
    App::Array_glasses["wglasses_0002"] = std::make_shared<rt::BitmapData>(4, 4, true, 0x80FFFFFF);
    AvatarUtils::setGlassesTextures();
    EXPECT_TRUE(glasses->visible());
    EXPECT_EQ(glasses->layer(), 2);
    EXPECT_EQ(glasses->surfaces()[0].material->firstTextureLayer()->texture()->width(), 4);
}

TEST_F(AvatarUtilsScene, AfterClearMotionAndAppendMotionPlayingStartsAtZeroAndWraps)
{
    auto motion = rt::Node::create("wmocy_a001");
    auto pivot = rt::Node::create("pivot");
    pivot->setKeyframes(keys(3));
    motion->addChild(pivot);
    App::Array_char["wmocy_a001"] = motion;
    App::motionNow = std::make_shared<MotionVO>(MotionVO{"wmocy_a001"});
    // Ten older keys on the same pivot: if clearMotion() left them in place, they would mix with
    // the three of the new motion.
    hair->find("pivot")->setKeyframes(keys(10));  // an earlier motion

    AvatarUtils::clearMotion();
    AvatarUtils::appendMotion();
    // Three keys give the label frames 0 to 2, and it must be on the meshes of both models so that
    // they play together.
    EXPECT_EQ(clock->label("wmocy_a001"), (rt::Label{"wmocy_a001", 0, 2}));
    EXPECT_EQ(head->label("wmocy_a001"), (rt::Label{"wmocy_a001", 0, 2}));
    AvatarUtils::playAnimation();
    std::vector<double> frames;
    // The first tick after playAnimation() shows frame 0, not 1, and the fourth wraps from 2 back
    // to 0.
    for (int i = 0; i < 4; ++i) {
        App::scene->tick();
        frames.push_back(clock->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<double>{0, 1, 2, 0}));
    AvatarUtils::stopMotion();
    // A running clock would move on to frame 1 here.
    App::scene->tick();
    EXPECT_EQ(clock->currentFrame(), 0);
    // The pivot is the first child but not a mesh, so it must be passed over.
    EXPECT_EQ(AvatarUtils::getMesh3D(*hair), clock);
}

TEST_F(AvatarUtilsScene, ClearSceneRemovesPartsAndModelRootsButKeepsTheCameraAndItsHiddenPlane)
{
    auto companion = rt::Node::create("wmocy_a000_v");
    companion->setModelRoot(true);
    // Not listed in App::bodys, so it can only be removed for being a model root.
    App::scene->addChild(companion);
    auto plane = rt::makePlane("BackgroundPlane", 10, 10, 1, std::make_shared<rt::Material>("color"));
    App::scene->camera()->addChild(plane);
    // The camera is an ordinary child of the scene here, which lets the test see that it is kept
    // for not being a model root.
    App::scene->addChild(App::scene->camera());

    AvatarUtils::clearScene();
    for (const auto& child : App::scene->children())
        EXPECT_FALSE(child->isModelRoot()) << child->name();
    // The three slots remain with null parts. The size is read before the lookup below, as
    // operator[] would add a missing key.
    EXPECT_EQ(App::bodys.size(), 3u);
    EXPECT_EQ(App::bodys["face"], nullptr);
    EXPECT_EQ(face->parent(), nullptr);
    EXPECT_EQ(plane->parent(), App::scene->camera().get());
    EXPECT_FALSE(plane->visible());
    EXPECT_EQ(App::scene->camera()->parent(), App::scene.get());
}

TEST(BackgroundFitTest, CoversThePlaneCentringWidePicturesAndTopAligningTallOnes)
{
    struct Case {
        double W, H;
        int w, h;
        BackgroundFit want;
    };
    // In the first case the plane's ratio is 0.5 and the picture's is 2, so 0.5 / 2 = 0.25 of the
    // width is shown, starting at (1 - 0.25) / 2 = 0.375. In the second, 0.25 of the height is
    // shown from offset 0, the top. Equal ratios show the whole picture.
    const Case cases[] = {
        {100, 200, 1000, 500, {0.25, 1, 0.375, 0}},
        {200, 100, 500, 1000, {1, 0.25, 0, 0}},
        {200, 100, 400, 200, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const BackgroundFit got = BackgroundFit::compute(c.W, c.H, c.w, c.h);
        EXPECT_DOUBLE_EQ(got.repeatU, c.want.repeatU) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(got.repeatV, c.want.repeatV);
        EXPECT_DOUBLE_EQ(got.offsetU, c.want.offsetU);
        EXPECT_DOUBLE_EQ(got.offsetV, c.want.offsetV);
    }
}

TEST(MyMatrixUtilsTest, ScalingGivesAnOpaqueTruncatedBitmapWithTransparencyOnWhite)
{
    rt::BitmapData source(10, 10, true, 0x00000000);
    source.fillRect({0, 0, 5, 10}, 0xFFFF0000);
    // The width 10 * 0.55 = 5.5 is cut to 5. The red half ends at about 2.75 in the result, so
    // pixel 4 comes from the transparent part and must be white.
    auto scaled = MyMatrixUtils::scaleBitmapData(source, 0.55, 0.5);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width(), 5);
    EXPECT_EQ(scaled->height(), 5);
    EXPECT_FALSE(scaled->transparent());
    EXPECT_EQ(scaled->getPixel32(4, 2), 0xFFFFFFFFu);
    // Only alpha and red are compared, which leaves room for some white blended into the other
    // channels.
    EXPECT_EQ(scaled->getPixel32(0, 2) & 0xFFFF0000u, 0xFFFF0000u);
}

TEST(MyMatrixUtilsTest, CuttingCopiesTheRectangleWithItsAlphaUnchanged)
{
    rt::BitmapData source(10, 10, true, 0x00000000);
    source.setPixel32(3, 4, 0x80FF0000);
    source.setPixel32(2, 2, 0xFF00FF00);
    // The width 4.9 is cut to 4. The last two arguments are the corner, so source pixel (2, 2)
    // lands at (0, 0) and (3, 4) at (1, 2).
    auto cut = MyMatrixUtils::cutBitmapData(source, 4.9, 4, 2, 2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width(), 4);
    EXPECT_TRUE(cut->transparent());
    EXPECT_EQ(cut->getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(cut->getPixel32(1, 2) >> 24, 0x80u);
    EXPECT_EQ(cut->getPixel32(3, 3), 0u);
    const nlohmann::json value = {{"a", 1}, {"b", {1, 2}}};
    EXPECT_EQ(MyMatrixUtils::clone(value), value);
}
