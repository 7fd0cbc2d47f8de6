/*
 * Checks the two things that move the camera and the companion, each without a full avatar load.
 * The Rotation tests hand made-up pointer states to RotateUtils::tick() and measure the change of
 * the camera's heading. The Synchronisation tests put a hair part and a companion in the scene,
 * set the clock to a chosen frame and call MotionUtils::sync(). Both depend on
 * App::bodyRotationEnabled: when it is on the drag owns the camera, when it is off the camera
 * follows cam_1.
 */
#include "AvatarPackage.h"

#include "app/App.h"
#include "app/main/load/MotionEffectConfig.h"
#include "app/utils/AvatarUtils.h"
#include "app/utils/MotionUtils.h"
#include "app/utils/RotateUtils.h"
#include "runtime/core/Log.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/PointerState.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

using namespace tovira;
using tovira::test::AvatarPackage;

namespace {

// Parses the bytes anew on each call, so two calls with one name give separate nodes.
std::shared_ptr<rt::Node> parsed(const std::string& name)
{
    return rt::GlbReader().parse(AvatarPackage::modelBytes(name), name);
}

// The camera's heading about +Y, in degrees, read from where it stands
// around the origin.
double headingDeg()
{
    const glm::vec3 p = App::scene->camera()->worldMatrix()[3];
    // The starting position (0, 1, -10) gives 0 degrees and a camera at (10, 1, 0) would give 90.
    // The height plays no part.
    return glm::degrees(std::atan2(p.x, -p.z));
}

// Describes the pointer for one tick: dx is the sideways movement, and hit is set for a tick on
// which a new press lands.
rt::PointerState at(double y, bool down, bool hit = false, double dx = 0)
{
    rt::PointerState p;
    p.x = 320;
    p.y = y;
    p.down = down;
    p.hit = hit;
    p.dx = dx;
    return p;
}

class Rotation : public ::testing::Test {
protected:
    void SetUp() override
    {
        App::bodyRotationEnabled = true;
        App::faceMode = 1;
        App::scene->camera()->setPosition({0.0f, 1.0f, -10.0f});
    }
    // The turn of one tick, in degrees.
    double turn(const rt::PointerState& pointer)
    {
        const double before = headingDeg();
        rotate_.tick(pointer);
        double d = headingDeg() - before;
        // The heading jumps at 180 degrees. A turn from 179 to -179 gives -358 and is brought back
        // to 2.
        if (d > 180)
            d -= 360;
        if (d < -180)
            d += 360;
        return d;
    }

    AvatarPackage package_;
    std::shared_ptr<rt::Stage> stage_ = std::make_shared<rt::Stage>(package_.loop());
    RotateUtils rotate_{*stage_};
};

}  // namespace

TEST_F(Rotation, ADragFeedsASpinThatTurnsTheCameraAFifthOfItAndDiesAwayUntilANewPress)
{
    struct Step {
        const char* what;
        rt::PointerState pointer;
        double degrees;  // magnitude of the turn on this tick
    };
    // The first drag sets a spin of 50, of which a fifth, 10 degrees, is turned. Each turning tick
    // then keeps 95 percent: 47.5 gives 9.5, 45.125 gives 9.025 and 42.86875 gives 8.57375. The
    // two ticks in the bottom third neither turn nor use up spin, which is why the series resumes
    // where it stopped; y 640 already belongs to that area, 639 does not. The press clears the
    // spin and its own dx of 30 is ignored.
    const Step steps[] = {
        {"50 du to the right in one tick", at(300, true, false, 50), 10},
        {"held still", at(300, true), 9.5},
        {"released", at(300, false), 9.025},
        {"moved off into the bottom third", at(640, false), 0},
        {"still there: the glide is frozen", at(900, false), 0},
        {"back above the line: it goes on", at(639, false), 8.57375},
        {"a press stops it at once", at(300, true, true, 30), 0},
        {"held still after the press", at(300, true), 0},
    };
    for (const Step& s : steps)
        EXPECT_NEAR(std::abs(turn(s.pointer)), s.degrees, 1e-4) << s.what;
}

TEST_F(Rotation, NothingTurnsIn2DFaceModeOrWithRotationOffAndTheSpinWaitsUntilAllowed)
{
    turn(at(300, true, false, 50));
    // The spin is read after its decay, so it is 47.5 here and the next permitted tick turns 9.5
    // degrees.
    const double spin = rotate_.spin();
    for (int mode : {2, 1}) {
        App::faceMode = mode;
        // Each pass has one obstacle only: face mode 2 with rotation on, then face mode 1 with
        // rotation off. The drag of 40 must neither turn the camera nor add to the spin.
        App::bodyRotationEnabled = mode == 2;
        EXPECT_EQ(turn(at(300, true, false, 40)), 0) << mode;
        EXPECT_EQ(rotate_.spin(), spin) << mode;
    }
    App::bodyRotationEnabled = true;
    EXPECT_NEAR(std::abs(turn(at(300, false))), spin / 5, 1e-4);
}

// A rightward drag swings the avatar's front (the side facing the camera) to
// the right of the screen.
TEST_F(Rotation, ARightwardDragSwingsTheAvatarsFrontToTheRightOnScreen)
{
    turn(at(300, true, false, 50));
    const auto& camera = *App::scene->camera();
    // The camera stands on the negative z side, so the point at z -1 is the avatar's front and the
    // one at z 1 its back. After division by w a positive x lies right of the screen's centre.
    const glm::vec4 nose = camera.projection() * camera.view() * glm::vec4(0.0f, 1.0f, -1.0f, 1.0f);
    const glm::vec4 back = camera.projection() * camera.view() * glm::vec4(0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_GT(nose.x / nose.w, 0.0f);
    EXPECT_LT(back.x / back.w, 0.0f);
}

namespace {

// The motion configuration the package writes for the heart motion.
const char* kConfig = R"(<motions>
  <motion name="wmocy_a001">
    <src startFrame="0" endFrame="19" picture="fx_pic1" matName="fx_show"/>
    <src startFrame="20" endFrame="39" picture="fx_pic2" matName="fx_show"/>
    <src startFrame="10" endFrame="14" picture="fx_pic2,fx_pic1" matName="fx_show,fx_show2"/>
    <src startFrame="30" endFrame="34" picture="fx_pic1" matName="fx_show2"/>
  </motion>
  <motion name="wmocy_a002">
    <src startFrame="3" endFrame="3" picture="fx_pic2,fx_pic1" matName="fx_show"/>
    <src startFrame="4" endFrame="4" picture="fx_pic2,fx_pic1" matName="nope,fx_show2"/>
  </motion>
</motions>)";

// The pictures' sides tell them apart: fx_show 1, fx_show2 2, fx_pic1 3, fx_pic2 4.
int side(rt::Node& companion, const std::string& material)
{
    // The texture's width serves as its identity, and 0 stands for a material without a texture
    // layer.
    const rt::TextureLayer* layer = companion.findMaterial(material)->firstTextureLayer();
    return layer ? layer->texture()->width() : 0;
}

class Synchronisation : public ::testing::Test {
protected:
    // The hair part plays `motion` as the clock, its companion in the scene.
    void wear(const std::string& motion)
    {
        App::motionEffectInfos = MotionEffectConfig::resourcesParse(kConfig);
        ASSERT_TRUE(App::motionEffectInfos);
        auto hair = parsed("whair_0001");
        App::bodys["hair"] = hair;
        App::Array_char[motion] = parsed(motion);
        companion_ = parsed(motion + "_v");
        App::Array_char[motion + "_v"] = companion_;
        App::motionNow = std::make_shared<MotionVO>(MotionVO{motion});
        // appendMotion() takes no arguments, so the hair, the motion model and motionNow have to
        // be in App before the call.
        AvatarUtils::appendMotion();
        App::mesh = AvatarUtils::getMesh3D(*hair);
        App::scene->addChild(hair);
        App::scene->addChild(companion_);
        App::motionSynchroEnabled = true;
    }
    void drawFrame(int f)
    {
        // The clock is placed by hand, so a test can jump to any frame; sync() has to follow
        // afterwards to carry the frame to the companion and the camera.
        App::mesh->gotoAndStop(f);
        sync_.sync();
    }

    AvatarPackage package_;
    MotionUtils sync_;
    std::shared_ptr<rt::Node> companion_;
};

}  // namespace

TEST_F(Synchronisation, WithRotationOffTheCompanionFollowsTheClockAndTheCameraFollowsCam1)
{
    wear("wmocy_a001");
    App::bodyRotationEnabled = false;
    for (int f : {0, 7, 23}) {
        drawFrame(f);
        EXPECT_EQ(companion_->find("cam_1")->currentFrame(), f);
        // The companion must not run by itself: sync() sets its frame, and a playing node could
        // drift from the clock.
        EXPECT_FALSE(companion_->find("cam_1")->isPlaying());
        const glm::vec3 camera = App::scene->camera()->worldMatrix()[3];
        EXPECT_NEAR(camera.x, f, 1e-4) << "cam_1 moves one unit a frame";
        EXPECT_NEAR(camera.z, 10.0f, 1e-4) << "glTF's -10 is the engine's +10";
    }
    // With rotation on, the camera stays where the user left it.
    App::bodyRotationEnabled = true;
    App::scene->camera()->setPosition({5.0f, 1.0f, -10.0f});
    drawFrame(30);
    // cam_1 still follows the clock with rotation on; only the copying of its position to the
    // camera stops.
    EXPECT_EQ(companion_->find("cam_1")->currentFrame(), 30);
    EXPECT_EQ(glm::vec3(App::scene->camera()->worldMatrix()[3]), glm::vec3(5.0f, 1.0f, -10.0f));
    // Off: nothing moves.
    App::motionSynchroEnabled = false;
    App::bodyRotationEnabled = false;
    drawFrame(31);
    // cam_1 stays on 30 from the previous draw although the clock has moved to 31.
    EXPECT_EQ(companion_->find("cam_1")->currentFrame(), 30);
}

TEST_F(Synchronisation, EffectFramesPutThePairedPicturesOnAndTheyStayUntilALaterEntryChangesThem)
{
    wear("wmocy_a001");
    struct Expect {
        int frame;
        int show;
        int show2;
    };
    // At frame 10 two entries name fx_show and the later one wins, giving 4. At 15 only the entry
    // for 0 to 19 still covers it, so it returns to 3, while fx_show2 has no entry there and keeps
    // the 3 it received at frame 10. Before that it shows its own picture, 2.
    const Expect frames[] = {
        {0, 3, 2}, {9, 3, 2}, {10, 4, 3}, {14, 4, 3}, {15, 3, 3}, {20, 4, 3}, {30, 4, 3}, {34, 4, 3}, {35, 4, 3},
    };
    for (const Expect& e : frames) {
        drawFrame(e.frame);
        EXPECT_EQ(side(*companion_, "fx_show"), e.show) << e.frame;
        EXPECT_EQ(side(*companion_, "fx_show2"), e.show2) << e.frame;
    }
}

TEST_F(Synchronisation, MismatchedListsPairUpToTheShorterAndAMissingMaterialIsSkippedWithOneTrace)
{
    wear("wmocy_a002");
    rt::LogCapture log;
    drawFrame(3);
    // Two pictures are listed against one material, so only fx_pic2 is paired, with fx_show;
    // fx_pic1 is left over and fx_show2 keeps its own picture.
    EXPECT_EQ(side(*companion_, "fx_show"), 4);
    EXPECT_EQ(side(*companion_, "fx_show2"), 2);
    // Drawing the same frame three times shows that the missing material is reported once and not
    // on each draw.
    for (int again = 0; again < 3; ++again)
        drawFrame(4);
    EXPECT_EQ(side(*companion_, "fx_show2"), 3) << "the pair after the missing one still applies";
    int traces = 0;
    for (const auto& line : log.lines())
        if (line.find("wmocy_a002 frame 4") != std::string::npos)
            ++traces;
    EXPECT_EQ(traces, 1) << log.text();
}
