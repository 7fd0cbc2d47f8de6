/*
 * Drives node animation, the scene's update clock, its pointer input, the cameras and the node
 * tree without drawing anything. The animation tests append a generated motion to a small part,
 * start or stop a label on the part's root, tick the scene and read frames and positions from the
 * nodes. A part has to be added to the scene before ticks can move it, while gotoAndStop works
 * without a scene. The pointer tests replace the input source with a lambda, which the scene
 * samples as it updates, so changing the captured value between ticks plays the user's part.
 */
#include "runtime/core/Clock.h"
#include "runtime/core/Loop.h"
#include "runtime/display/Stage.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/SkinnedMesh.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rt;

namespace {

// Frame f moves the node to x = step * f, so a position read back tells which key was applied.
// Only the translation is marked as present.
std::vector<Keyframe> track(int frames, float step = 1.0f)
{
    std::vector<Keyframe> keys(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        keys[static_cast<std::size_t>(f)].translation = glm::vec3(step * static_cast<float>(f), 0, 0);
        keys[static_cast<std::size_t>(f)].hasTranslation = true;
    }
    return keys;
}

std::shared_ptr<Mesh> mesh(const std::string& name)
{
    auto g = std::make_shared<Geometry>();
    g->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g->indices = {0, 1, 2};
    return std::make_shared<Mesh>(name, g, std::vector<Mesh::Surface>{{0, 3, nullptr}});
}

// A motion file: nodes "a" and "b" with tracks of `frames` frames, "only_in_motion" too.
std::shared_ptr<Node> motion(int frames, float step = 1.0f)
{
    auto root = Node::create("wmocy_a000");
    auto a = Node::create("a");
    a->setKeyframes(track(frames, step));
    auto b = Node::create("b");
    // One frame shorter and ten times as far per frame, so a test can tell the two tracks apart
    // and see what happens past a track's end: motion(5) gives "b" the keys 0, 10, 20 and 30.
    b->setKeyframes(track(frames - 1, step * 10));
    auto extra = Node::create("only_in_motion");
    extra->setKeyframes(track(frames));
    root->addChild(a);
    a->addChild(b);
    root->addChild(extra);
    return root;
}

// A two-node part ("a" with mesh child "b") plus "c", which the motion does not move.
struct Part {
    std::shared_ptr<Node> root = Node::create("whair_0001");
    std::shared_ptr<Node> a = Node::create("a");
    std::shared_ptr<Mesh> b = mesh("b");
    std::shared_ptr<Node> c = Node::create("c");
    Part()
    {
        root->addChild(a);
        a->addChild(b);
        root->addChild(c);
        // The height of 7 makes a held rest pose differ from an identity transform. The quaternion
        // has w first and means no rotation.
        c->setRest(glm::vec3(0, 7, 0), glm::quat(1, 0, 0, 0), glm::vec3(1));
    }
};

// The fourth column of the matrix is the translation. It is the local one, so the value for "b"
// does not include the movement of its parent "a".
float x(const Node& n) { return n.localMatrix()[3].x; }

}  // namespace

TEST(Animation, AppendingLabelsEveryNodeOfThePartWithAnInclusiveRangeAfterTheLongestTimeline)
{
    Part part;
    auto source = motion(5);
    const Label first = part.root->appendAnimation(*source, "wmocy_a000");
    EXPECT_EQ(first, (Label{"wmocy_a000", 0, 4}));
    // The root and "c" get no keys from this motion, yet they must carry the label too. The cast
    // gives the list a single element type, as "b" is a Mesh pointer.
    for (Node* n : {part.root.get(), part.a.get(), static_cast<Node*>(part.b.get()), part.c.get()})
        EXPECT_EQ(n->label("wmocy_a000"), first) << n->name();

    const Label second = part.root->appendAnimation(*motion(3), "wmocy_a001");
    EXPECT_EQ(second, (Label{"wmocy_a001", 5, 7}));
    EXPECT_EQ(part.root->timelineLength(), 8);
    EXPECT_FALSE(part.root->isPlaying());
    // The source is never changed, so it can be appended again later.
    EXPECT_EQ(source->find("a")->frameCount(), 5);
}

TEST(Animation, AppendedTracksFollowTheirNodeByNameAndUnmatchedNodesHoldTheirRestPose)
{
    Part part;
    part.root->appendAnimation(*motion(5), "m");
    part.root->gotoAndStop(3);
    EXPECT_FLOAT_EQ(x(*part.a), 3.0f);
    EXPECT_FLOAT_EQ(x(*part.b), 30.0f);
    EXPECT_FLOAT_EQ(part.c->localMatrix()[3].y, 7.0f);
    // "b"'s track is one frame shorter: the last frame holds its last key.
    part.root->gotoAndStop(4);
    EXPECT_FLOAT_EQ(x(*part.b), 30.0f);
}

TEST(Animation, PlayingALabelShowsEachFrameForOneTickAndWrapsToItsFirstFrame)
{
    Scene scene;
    Part part;
    scene.addChild(part.root);
    part.root->appendAnimation(*motion(3), "m");
    ASSERT_TRUE(part.root->gotoAndPlay("m", PlayMode::Loop));
    std::vector<double> frames;
    // The first tick shows frame 0 and does not skip to 1. Seven ticks make two rounds of three
    // and one more. The track of "b" has just two keys here, so its frame follows the label and
    // not its own key count.
    for (int i = 0; i < 7; ++i) {
        scene.tick();
        frames.push_back(part.b->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<double>{0, 1, 2, 0, 1, 2, 0}));
}

TEST(Animation, UpdateListenersSeeTheFrameOfTheTickThatRuns)
{
    Scene scene;
    Part part;
    scene.addChild(part.root);
    part.root->appendAnimation(*motion(4), "m");
    part.root->gotoAndPlay("m");
    std::vector<double> seen;
    ScopedConnection c = scene.onUpdate([&] { seen.push_back(part.a->currentFrame()); });
    scene.tick();
    scene.tick();
    EXPECT_EQ(seen, (std::vector<double>{0, 1}));
    EXPECT_FLOAT_EQ(x(*part.a), 1.0f);
}

TEST(Animation, AOnceRangeStopsOnItsLastFrameAndNotifiesOnThatTickOnly)
{
    struct Case {
        int from, to;
        int completeOnTick;
    };
    // Frames 2, 3 and 4 take one tick each, so the end comes on tick 3. A range of a single frame
    // ends on its first tick.
    for (const Case& c : {Case{2, 4, 3}, Case{3, 3, 1}}) {
        Scene scene;
        Part part;
        scene.addChild(part.root);
        part.root->appendAnimation(*motion(6), "m");
        part.root->addLabel({"temp", c.from, c.to});
        int completedAt = 0;
        int calls = 0;
        int tickNo = 0;
        ScopedConnection l = part.b->onAnimationComplete([&](Node& n) {
            EXPECT_EQ(&n, part.b.get());
            ++calls;
            completedAt = tickNo;
        });
        part.root->gotoAndPlay("temp", PlayMode::Once);
        // The loop counts in the outer variable because the listener reads it to record the tick.
        // Going on to tick 6 shows that the end is not reported twice.
        for (tickNo = 1; tickNo <= 6; ++tickNo)
            scene.tick();
        EXPECT_EQ(calls, 1) << c.from << ".." << c.to;
        EXPECT_EQ(completedAt, c.completeOnTick);
        EXPECT_EQ(part.b->currentFrame(), c.to);
        EXPECT_FALSE(part.b->isPlaying());
    }
}

TEST(Animation, StoppingAPlayingNodeNotifiesNothingAndResumingContinuesTheLabelInALoop)
{
    Scene scene;
    Part part;
    scene.addChild(part.root);
    part.root->appendAnimation(*motion(4), "m");
    part.root->gotoAndPlay("m", PlayMode::Once);
    int completions = 0;
    ScopedConnection l = part.a->onAnimationComplete([&](Node&) { ++completions; });
    scene.tick();
    scene.tick();  // frame 1
    scene.stopAll();
    scene.tick();
    EXPECT_EQ(part.a->currentFrame(), 1);
    EXPECT_EQ(completions, 0);

    // The label was started with Once, yet after resumeAll it wraps from 3 to 0 and never
    // completes. Calling resume on a node keeps the mode instead, as the last animation test
    // shows.
    scene.resumeAll();
    std::vector<double> frames;
    for (int i = 0; i < 4; ++i) {
        scene.tick();
        frames.push_back(part.a->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<double>{2, 3, 0, 1}));
    EXPECT_EQ(completions, 0);
}

TEST(Animation, RemovingKeyframesResetsToFrameZeroAndTheRestPoseAndTheNextAppendStartsAtZero)
{
    Part part;
    part.root->appendAnimation(*motion(5), "old");
    part.root->gotoAndStop(3);
    part.root->removeAnimationTree();
    EXPECT_EQ(part.a->currentFrame(), 0);
    EXPECT_EQ(part.a->frameCount(), 0);
    EXPECT_FALSE(part.a->label("old"));
    EXPECT_FLOAT_EQ(x(*part.a), 0.0f);
    // Had the old timeline stayed, this range would be 5 to 6.
    EXPECT_EQ(part.root->appendAnimation(*motion(2), "new"), (Label{"new", 0, 1}));
}

TEST(Animation, RemovingTheKeyframesOfASkinnedMeshClearsItsWholeSkeleton)
{
    auto root = Node::create("wyifu_0001");
    auto hips = Node::create("hips");
    auto spine = Node::create("spine");
    auto g = std::make_shared<Geometry>();
    g->positions = {{0, 0, 0}};
    auto skinned = std::make_shared<SkinnedMesh>("body", g, std::vector<Mesh::Surface>{});
    root->addChild(hips);
    hips->addChild(spine);
    root->addChild(skinned);
    skinned->setSkin({hips, spine}, {glm::mat4(1), glm::mat4(1)}, hips);
    hips->setKeyframes(track(3));
    spine->setKeyframes(track(3));
    // The mesh and "hips" are siblings, so walking the tree down from the mesh would not reach the
    // bones. They have to be found through the skin set above.
    skinned->removeAnimation();
    EXPECT_EQ(hips->frameCount(), 0);
    EXPECT_EQ(spine->frameCount(), 0);
}

TEST(Animation, ACompanionCameraNodeHasItsNewWorldTransformRightAfterGotoAndStop)
{
    Scene scene;
    auto companion = Node::create("wmocy_a000_v");
    companion->setRest(glm::vec3(0, 0, 5), glm::quat(1, 0, 0, 0), glm::vec3(1));
    auto cam1 = Node::create("cam_1");
    companion->addChild(cam1);
    cam1->setKeyframes(track(10, 2.0f));
    companion->addLabel({"m", 0, 9});
    scene.addChild(companion);
    companion->gotoAndStop(6);
    // No tick runs between the jump and this copy, so the world matrix must be current already.
    // Frame 6 with a step of 2 gives x = 12, and z = 5 comes from the parent's rest pose; the
    // local copy further down leaves the parent out.
    scene.camera()->copyTransformFrom(*cam1, Space::World);
    EXPECT_FLOAT_EQ(scene.camera()->worldMatrix()[3].x, 12.0f);
    EXPECT_FLOAT_EQ(scene.camera()->worldMatrix()[3].z, 5.0f);
    scene.camera()->copyTransformFrom(*cam1, Space::Local);
    EXPECT_FLOAT_EQ(scene.camera()->worldMatrix()[3].z, 0.0f);
}

TEST(Animation, NodesOutsideTheSceneDoNotAdvance)
{
    Scene scene;
    Part part;
    // The part is never added to the scene, so it stays on frame 0 although it was told to play.
    part.root->appendAnimation(*motion(4), "m");
    part.root->gotoAndPlay("m");
    scene.tick();
    scene.tick();
    EXPECT_EQ(part.a->currentFrame(), 0);
}

TEST(SceneClock, RunsThirtyUpdatesASecondAndAtMostFourToCatchUpThenResynchronises)
{
    Scene scene;
    int updates = 0;
    ScopedConnection c = scene.onUpdate([&] { ++updates; });
    scene.advanceTo(0);
    EXPECT_EQ(updates, 1);
    // Two periods of 33.3 ms have passed since time 0, so two more updates are due. The extra 0.1
    // ms keeps rounding from deciding the result.
    scene.advanceTo(1000.0 / 30 * 2 + 0.1);
    EXPECT_EQ(updates, 3);
    // About 148 updates are due by now, but four run and the rest are dropped. Counting starts
    // afresh at 5000, which puts the next update at about 5033.3 and explains the two checks just
    // before and after it.
    scene.advanceTo(5000);  // a long stall
    EXPECT_EQ(updates, 7);
    scene.advanceTo(5000 + 1000.0 / 30 - 0.1);
    EXPECT_EQ(updates, 7);
    scene.advanceTo(5000 + 1000.0 / 30 + 0.1);
    EXPECT_EQ(updates, 8);
}

TEST(SceneClock, DrawsOnlyAfterAnUpdateSinceTheLastDrawing)
{
    Scene scene;
    EXPECT_FALSE(scene.drawIfNeeded());
    EXPECT_EQ(scene.pendingUpdates(), 0);
    scene.tick();
    scene.tick();
    EXPECT_EQ(scene.pendingUpdates(), 2);
}

TEST(ScenePointer, EachUpdateSeesTheHitAndTheMovementSinceThePreviousUpdate)
{
    Scene scene;
    PointerSample now{100, 200, false};
    scene.setPointerSource([&] { return now; });
    std::vector<PointerState> seen;
    ScopedConnection c = scene.onUpdate([&] { seen.push_back(scene.pointer()); });
    scene.tick();
    now = {100, 200, true};
    scene.tick();
    // The button is still down, so this is movement and not a new hit: dx is 150 - 100 and dy is
    // 190 - 200. The tick after it sees the same sample and must report no movement.
    now = {150, 190, true};
    scene.tick();
    scene.tick();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_FALSE(seen[0].hit);
    EXPECT_TRUE(seen[1].hit);
    EXPECT_TRUE(seen[1].down);
    EXPECT_FALSE(seen[2].hit);
    EXPECT_DOUBLE_EQ(seen[2].dx, 50);
    EXPECT_DOUBLE_EQ(seen[2].dy, -10);
    EXPECT_DOUBLE_EQ(seen[3].dx, 0);
    EXPECT_DOUBLE_EQ(seen[3].y, 190);
}

TEST(ScenePointer, APressThatBeganBetweenUpdatesIsAHitNotADrag)
{
    // The last update saw a press far to the right; the release and the next
    // press elsewhere came before the next update.
    Scene scene;
    // The fourth value counts presses. Both samples have the button down, so the step from 1 to 2
    // is the sole sign of a new press; without it the jump would look like a drag of 580 - 1500 =
    // -920.
    PointerSample now{1500, 300, true, 1};
    scene.setPointerSource([&] { return now; });
    scene.tick();
    now = {580, 60, true, 2};
    scene.tick();
    EXPECT_TRUE(scene.pointer().hit);
    EXPECT_DOUBLE_EQ(scene.pointer().dx, 0);
    now = {590, 60, true, 2};
    scene.tick();
    EXPECT_FALSE(scene.pointer().hit);
    EXPECT_DOUBLE_EQ(scene.pointer().dx, 10);
}

TEST(ScenePointer, FollowsTheStagesPointerInDesignUnits)
{
    rt::ManualClock clock;
    rt::Loop loop(clock);
    auto stage = std::make_shared<Stage>(loop);
    stage->setScreenSize(320, 480);  // half the design size
    Scene scene;
    // The lambda must not own the stage, or the reset further down would not destroy it and the
    // branch for a lost stage would never run.
    std::weak_ptr<const Stage> weak = stage;
    scene.setPointerSource([weak]() -> std::optional<rt::PointerSample> {
        const auto held = weak.lock();
        if (!held)
            return std::nullopt;
        return rt::PointerSample{held->mouseX(), held->mouseY(), held->pointerDown(), held->pressCount()};
    });
    scene.tick();
    stage->handlePointerDown(50, 100);
    scene.tick();
    EXPECT_TRUE(scene.pointer().hit);
    EXPECT_DOUBLE_EQ(scene.pointer().y, 200);
    // A move of 25 screen units counts as 50 design units, because the screen is half the design
    // size.
    stage->handlePointerMove(75, 100);
    scene.tick();
    EXPECT_DOUBLE_EQ(scene.pointer().dx, 50);
    stage->handlePointerUp(75, 100);
    scene.tick();
    EXPECT_FALSE(scene.pointer().down);

    // A stage that dies with the pointer down leaves the scene a pointer up and still.
    stage->handlePointerDown(75, 100);
    scene.tick();
    ASSERT_TRUE(scene.pointer().down);
    stage.reset();
    scene.tick();
    EXPECT_FALSE(scene.pointer().down);
    EXPECT_FALSE(scene.pointer().hit);
    EXPECT_DOUBLE_EQ(scene.pointer().dx, 0);
}

TEST(SceneCamera, HasTheAppsLensAndWidthFromTheFieldOfView)
{
    Scene scene;
    const Camera& cam = *scene.camera();
    EXPECT_EQ(cam.name(), "cam");
    EXPECT_FLOAT_EQ(cam.fieldOfView(), 30.0f);
    EXPECT_FLOAT_EQ(cam.nearPlane(), 0.01f);
    EXPECT_FLOAT_EQ(cam.farPlane(), 10000.0f);
    auto c = Camera("c", 30, 0.01f, 10000);
    c.setAspect(0.75f);
    // The horizontal scale is 2 / tan(30 degrees) = 3.4641, not the more usual 1 / tan(15 degrees)
    // = 3.7321. It does not depend on the aspect, which scales the vertical entry instead: 3.4641
    // * 0.75 = 2.598.
    EXPECT_NEAR(c.projection()[0][0], 3.4641016f, 1e-5);
    EXPECT_NEAR(c.projection()[1][1], 3.4641016f * 0.75f, 1e-5);
}

TEST(SceneCamera, APositiveTurnAboutUpMovesTheCameraToTheAvatarsRight)
{
    // The avatar faces -Z (towards a camera behind it on -Z); its right hand is at -X.
    Camera cam("cam", 30, 0.01f, 10000);
    cam.setPosition({0, 0, -50});
    // Turning (0, 0, -50) by 10 degrees about Y gives x = -50 * sin(10) = -8.68 and z = -49.24, so
    // the distance to the origin stays 50.
    cam.rotateAroundWorldAxis({0, 1, 0}, 10);
    EXPECT_LT(cam.worldMatrix()[3].x, 0.0f);
    EXPECT_NEAR(glm::length(glm::vec3(cam.worldMatrix()[3])), 50.0f, 1e-3);
}

TEST(NodeTree, FindsByNameIncludingItselfAndTheFirstDirectMeshChild)
{
    Part part;
    EXPECT_EQ(part.root->find("whair_0001"), part.root.get());
    EXPECT_EQ(part.root->find("b"), part.b.get());
    EXPECT_EQ(part.root->find("missing"), nullptr);
    // The mesh "b" is a grandchild of the root, and the search does not go below direct children.
    EXPECT_EQ(part.root->firstChildMesh(), nullptr);
    EXPECT_EQ(part.a->firstChildMesh(), part.b.get());
}

TEST(NodeTree, AddingANodeUnderItsOwnDescendantFailsWithAMessage)
{
    Part part;
    // The root is an ancestor of "b", so this link would close a loop in the tree. The call must
    // leave the tree usable, as the next steps go on with it.
    EXPECT_THROW(part.b->addChild(part.root), std::invalid_argument);
    part.c->addChild(part.b);  // re-parents
    EXPECT_EQ(part.b->parent(), part.c.get());
    EXPECT_EQ(part.a->children().size(), 0u);
    // The second call finds no parent and must do nothing. The part still holds "b", so detaching
    // does not destroy it.
    part.b->removeFromParent();
    part.b->removeFromParent();
    EXPECT_EQ(part.b->parent(), nullptr);
}

TEST(NodeTree, SetLayerAppliesToTheSubtree)
{
    Part part;
    part.a->setLayer(2);
    EXPECT_EQ(part.b->layer(), 2);
    EXPECT_EQ(part.c->layer(), 0);
}

namespace {

TEST(Animation, ResumingGoesOnInTheModeEachNodeHadAndARangeThatEndedStaysAtItsEnd)
{
    struct Case {
        PlayMode mode;
        int stopAfterTicks;
        std::vector<double> framesAfterResume;
        int completions;
    };
    // Motion of 4 frames (0..3); each case plays it, stops, resumes and ticks 4 times.
    const Case cases[] = {
        {PlayMode::Once, 2, {2, 3, 3, 3}, 1},
        {PlayMode::Loop, 2, {2, 3, 0, 1}, 0},
        {PlayMode::Once, 4, {3, 3, 3, 3}, 1},  // it completed before the stop: no second end
    };
    for (const Case& c : cases) {
        Scene scene;
        Part part;
        scene.addChild(part.root);
        part.root->appendAnimation(*motion(4), "m");
        part.root->gotoAndPlay("m", c.mode);
        // Counts the ends both before the stop and after the resume, which is why the third case
        // expects 1 although nothing completes after resuming.
        int completions = 0;
        ScopedConnection l = part.a->onAnimationComplete([&](Node&) { ++completions; });
        for (int i = 0; i < c.stopAfterTicks; ++i)
            scene.tick();
        part.root->stop();
        // This tick must not advance the stopped nodes. In the first case two ticks showed frames
        // 0 and 1, so the first frame after resuming has to be 2; with Once it then reaches 3 and
        // stays there.
        scene.tick();
        part.root->resume();
        std::vector<double> frames;
        for (int i = 0; i < 4; ++i) {
            scene.tick();
            frames.push_back(part.a->currentFrame());
        }
        EXPECT_EQ(frames, c.framesAfterResume) << c.stopAfterTicks;
        EXPECT_EQ(completions, c.completions) << c.stopAfterTicks;
    }
}

}  // namespace
