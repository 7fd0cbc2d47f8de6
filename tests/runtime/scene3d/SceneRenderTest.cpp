/*
 * Draws small scenes on a real GL context and compares single pixels of the frame read back. The
 * fixture makes the context current, then builds a 64x64 scene; a test adds nodes, calls drawn()
 * and looks at chosen points. The camera stands at z = -10, so a node with a larger z is farther
 * away, and row 0 of a frame is its top. Where nothing is drawn the clear colour {250, 216, 233}
 * shows, and the blended colours expected below are worked out from it.
 */
#include "GlbFixture.h"
#include "HeadlessGl.h"

#include "runtime/gpu/GlContext.h"
#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/Camera.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Plane.h"
#include "runtime/scene3d/Scene.h"
#include "runtime/scene3d/SkinnedMesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace rt;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const Image& image, int x, int y)
{
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Each channel is checked on its own, so a failure names the channel and the place. The tolerance
// takes up rounding in blending and in 8-bit storage.
void expectNear(Rgb got, Rgb want, int tolerance, const char* where)
{
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << where << " r " << got.r << " want " << want.r;
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << where << " g " << got.g << " want " << want.g;
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << where << " b " << got.b << " want " << want.b;
}

// Unlit, so that the pixel on screen is the layer's own colour and not that colour dimmed by the
// ambient light.
std::shared_ptr<Material> colour(std::uint32_t rgb, float alpha = 1.0f)
{
    auto m = std::make_shared<Material>("color");
    m->addLayer(std::make_shared<ColorLayer>(rgb, alpha));
    m->setLit(false);
    return m;
}

// Two colours split at the picture's top/bottom or left/right half.
std::shared_ptr<Texture> halves(std::uint32_t first, std::uint32_t second, bool vertical, std::uint8_t alpha = 255)
{
    Image image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // With vertical set, rows 0 to 3 take the first colour, which makes it the upper half;
            // otherwise columns 0 to 3 do, the left half.
            const std::uint32_t c = (vertical ? y < 4 : x < 4) ? first : second;
            std::uint8_t* p = image.pixel(x, y);
            // The casts keep the lowest byte of each shift: 0x00FF00 gives 0x00, then 0xFF, then
            // 0x00.
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
            p[3] = alpha;
        }
    return Texture::fromImage(std::move(image), "halves.png");
}

class SceneRender : public test::HeadlessGl<> {
protected:
    void SetUp() override
    {
        HeadlessGl::SetUp();
        // GTEST_SKIP leaves only the function it stands in, so control comes back here after a
        // skip. Without this return the scene would be set up with no context.
        if (IsSkipped())
            return;
        scene_ = std::make_shared<Scene>();
        scene_->setViewport({0, 0, 64, 64});
        scene_->camera()->setPosition({0, 0, -10});
    }

    // Ticks, draws and reads back, in that order. The expectation makes sure a draw took place, so
    // a test that changes the scene between two calls does not compare against the earlier frame.
    Image drawn()
    {
        scene_->tick();
        EXPECT_TRUE(scene_->drawIfNeeded());
        return scene_->readFrame();
    }

    std::shared_ptr<Scene> scene_;
};

}  // namespace

TEST_F(SceneRender, ReadsBackAnOpaqueViewportSizedFrameOfTheClearColourAndTheMeshes)
{
    // Replaces the fixture's square viewport with one whose sides differ, so swapped width and
    // height would show. Pixel (2, 2) lies outside the 2x2 plane and must hold the clear colour,
    // with full alpha.
    scene_->setViewport({0, 0, 80, 60});
    scene_->addChild(makePlane("p", 2, 2, 1, colour(0xFF0000)));
    const Image frame = drawn();
    ASSERT_EQ(frame.width, 80);
    ASSERT_EQ(frame.height, 60);
    expectNear(at(frame, 40, 30), {255, 0, 0}, 2, "centre");
    expectNear(at(frame, 2, 2), {250, 216, 233}, 2, "corner");
    EXPECT_EQ(frame.pixel(2, 2)[3], 255);
    EXPECT_NE(scene_->colorTexture(), 0u);
}

TEST_F(SceneRender, APreparedPartShowsNothingUntilItIsAddedThenDrawsAsAnyOther)
{
    auto plane = makePlane("p", 5, 5, 1, nullptr);
    auto m = std::make_shared<Material>("pic");
    m->addLayer(std::make_shared<TextureLayer>(halves(0x00FF00, 0x0000FF, true)));
    m->setLit(false);
    plane->setMaterial(0, m);
    // The plane is handed to the scene without joining its tree, so the first frame must be clear
    // colour only. The same node is then added and has to draw as usual.
    scene_->prepare(plane);
    Image frame = drawn();
    expectNear(at(frame, 32, 20), {250, 216, 233}, 2, "prepared, not added");
    scene_->addChild(plane);
    frame = drawn();
    expectNear(at(frame, 32, 20), {0, 255, 0}, 3, "upper half");
    expectNear(at(frame, 32, 44), {0, 0, 255}, 3, "lower half");
}
TEST_F(SceneRender, MultisamplingIsClampedToWhatTheDeviceOffers)
{
    drawn();
    GLint max = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max);
    // Both bounds hold at once: a device offering 4 samples allows at most 4, and one offering 16
    // still allows no more than 8.
    EXPECT_LE(scene_->samples(), max);
    EXPECT_LE(scene_->samples(), 8);
}

TEST_F(SceneRender, TheTopOfAPictureIsTheTopOfThePlaneAndUvRepeatAndOffsetPickPartOfIt)
{
    auto plane = makePlane("p", 5, 5, 1, nullptr);
    auto m = std::make_shared<Material>("pic");
    m->addLayer(std::make_shared<TextureLayer>(halves(0x00FF00, 0x0000FF, true)));
    m->setLit(false);
    plane->setMaterial(0, m);
    scene_->addChild(plane);
    Image frame = drawn();
    expectNear(at(frame, 32, 20), {0, 255, 0}, 3, "upper half");
    expectNear(at(frame, 32, 44), {0, 0, 255}, 3, "lower half");

    // uv' = uv * (0.5, 1) + (0.5, 0): only the right half (blue) of a left/right picture.
    auto m2 = std::make_shared<Material>("pic2");
    // For example u = 0.25 becomes 0.25 * 0.5 + 0.5 = 0.625, which is in the blue half. If repeat
    // and offset were ignored, the pixel left of the centre would be red.
    m2->addLayer(std::make_shared<TextureLayer>(halves(0xFF0000, 0x0000FF, false), glm::vec2(0.5f, 1), glm::vec2(0.5f, 0)));
    m2->setLit(false);
    plane->setMaterial(0, m2);
    frame = drawn();
    expectNear(at(frame, 24, 32), {0, 0, 255}, 3, "left side");
    expectNear(at(frame, 40, 32), {0, 0, 255}, 3, "right side");
}

TEST_F(SceneRender, PicturesWithAlphaBlendUnlessACutOutDiscardsThem)
{
    struct Case {
        bool cut;
        std::uint8_t alpha;
        Rgb want;
    };
    // Black at alpha 0.4 over the clear colour, or nothing where the cut-out discards it.
    const Case cases[] = {
        {false, 102, {150, 130, 140}},
        {true, 102, {250, 216, 233}},
        {true, 204, {50, 43, 47}},
    };
    auto plane = makePlane("p", 5, 5, 1, nullptr);
    scene_->addChild(plane);
    for (const Case& c : cases) {
        auto m = std::make_shared<Material>("m");
        m->addLayer(std::make_shared<TextureLayer>(halves(0x000000, 0x000000, true, c.alpha)));
        if (c.cut)
            m->addLayer(std::make_shared<AlphaCutLayer>(0.5f));
        m->setLit(false);
        plane->setMaterial(0, m);
        expectNear(at(drawn(), 32, 32), c.want, 4, c.cut ? "cut" : "blended");
    }
}

TEST_F(SceneRender, ABlendedPictureShowsWhereverAPixelIsVisibleAndAClearOneLeavesWhatIsBehind)
{
    // A blue plane behind a blended one whose picture is clear on the left;
    // on the right it is opaque red, or clear too (an empty accessory slot).
    auto back = makePlane("back", 8, 8, 1, colour(0x0000FF));
    // One unit farther from the camera than the front plane, which stays at z = 0.
    back->setPosition({0, 0, 1});
    auto front = makePlane("front", 8, 8, 1, nullptr);
    scene_->addChild(back);
    scene_->addChild(front);
    for (const bool rightShows : {true, false}) {
        // The loops write only columns 4 to 7. The left half counts on a new Image starting out
        // with alpha 0.
        Image picture(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 4; x < 8; ++x) {
                std::uint8_t* p = picture.pixel(x, y);
                p[0] = 255;
                p[3] = rightShows ? 255 : 0;
            }
        auto m = std::make_shared<Material>("m");
        m->addLayer(std::make_shared<TextureLayer>(Texture::fromImage(std::move(picture), "slot.png")));
        m->setLit(false);
        // Must hold in the second round too, where every pixel is clear: such a picture still
        // counts as blended, so the blue plane behind it shows on both sides.
        ASSERT_TRUE(m->blends());
        front->setMaterial(0, m);
        const Image frame = drawn();
        expectNear(at(frame, 20, 32), {0, 0, 255}, 4, "clear half");
        expectNear(at(frame, 44, 32), rightShows ? Rgb{255, 0, 0} : Rgb{0, 0, 255}, 4, "other half");
    }
}

TEST_F(SceneRender, LitSurfacesTakeTheAmbientLightWhetherOpaqueBlendedOrCutOut)
{
    struct Case {
        const char* name;
        bool lit;
        std::uint8_t alpha;
        bool cut;
        Rgb want;
    };
    // White under the ambient 0.4 is 102; translucent white lies over the clear colour.
    const Case cases[] = {
        {"unlit", false, 255, false, {255, 255, 255}},
        {"lit", true, 255, false, {102, 102, 102}},
        {"lit, translucent", true, 128, false, {176, 159, 168}},
        {"lit, cut out", true, 204, true, {132, 125, 129}},
    };
    auto plane = makePlane("p", 5, 5, 1, nullptr);
    scene_->addChild(plane);
    for (const Case& c : cases) {
        auto m = std::make_shared<Material>("m");
        m->addLayer(std::make_shared<TextureLayer>(halves(0xFFFFFF, 0xFFFFFF, true, c.alpha)));
        if (c.cut)
            m->addLayer(std::make_shared<AlphaCutLayer>(0.5f));
        m->setLit(c.lit);
        plane->setMaterial(0, m);
        expectNear(at(drawn(), 32, 32), c.want, 4, c.name);
    }
}

TEST_F(SceneRender, AHigherLayerIsDrawnLaterAndHiddenNodesHideTheirSubtree)
{
    auto nearPlane = makePlane("near", 4, 4, 1, colour(0x0000FF, 0.5f));
    auto farPlane = makePlane("far", 4, 4, 1, colour(0xFF0000, 0.5f));
    farPlane->setPosition({0, 0, 1});
    // The near plane is added first, so drawing in the order of adding would put red on top.
    // Sorted back to front, red comes to about (255 + 250) / 4 = 126 and blue to 255 / 2 + 233 / 4
    // = 186.
    scene_->addChild(nearPlane);
    scene_->addChild(farPlane);
    // Same layer: back to front, the near blue plane ends up on top.
    Image frame = drawn();
    EXPECT_GT(at(frame, 32, 32).b, at(frame, 32, 32).r);
    // The far red plane on a higher layer is drawn after, so it ends up on top.
    farPlane->setLayer(1);
    frame = drawn();
    EXPECT_GT(at(frame, 32, 32).r, at(frame, 32, 32).b);

    auto holder = Node::create("holder");
    scene_->addChild(holder);
    holder->addChild(makePlane("hidden", 5, 5, 1, colour(0x00FF00)));
    // Only the parent is hidden; the green plane's own flag is untouched. Without that plane the
    // green channel is what two half-transparent planes leave of the clear colour, 216 / 4 = 54,
    // well below 200.
    holder->setVisible(false);
    frame = drawn();
    EXPECT_LT(at(frame, 32, 32).g, 200);
}

TEST_F(SceneRender, RenderListenersRunBeforeTheDrawingAndPostRenderListenersCanReadItBack)
{
    auto plane = makePlane("p", 2, 2, 1, colour(0xFF0000));
    scene_->addChild(plane);
    // Hidden before the first draw and shown again only by the render listener. If listeners ran
    // after the drawing, the frame captured below would lack the plane.
    plane->setVisible(false);
    Image seen;
    int postRenders = 0;
    ScopedConnection r = scene_->onRender([&] { plane->setVisible(true); });
    // Declared before it is assigned, so that the listener can capture it by reference and
    // disconnect itself while running. It must outlive the draws for the same reason.
    Connection once;
    once = scene_->onPostRender([&] {
        ++postRenders;
        seen = scene_->readFrame();
        once.disconnect();
    });
    drawn();
    drawn();
    // Two frames were drawn but the listener ran once, so the captured picture is the first
    // frame's.
    EXPECT_EQ(postRenders, 1);
    ASSERT_EQ(seen.width, 64);
    expectNear(at(seen, 32, 32), {255, 0, 0}, 2, "centre");
}

TEST_F(SceneRender, ASkinnedMeshFollowsItsJointWithOrWithoutACutOut)
{
    // Cut-out surfaces are drawn by a program of their own, which needs the joints too.
    // A cut-out needs a picture that can fall under its threshold (a clear edge here),
    // or it is drawn as an opaque surface.
    Image edged(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = edged.pixel(x, y);
            // White apart from the clear column 0, as the expected colour stays the material's
            // green once this picture is laid on it.
            p[0] = p[1] = p[2] = 255;
            p[3] = x == 0 ? 0 : 255;
        }
    const auto edgedPicture = Texture::fromImage(std::move(edged), "edged.png");
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut-out" : "plain");
        // A list of its own, so removing children does not change what the loop walks over.
        const auto earlier = scene_->children();
        for (const auto& child : earlier)
            scene_->removeChild(*child);
        rt::test::GlbFixture f;
        const int root = f.addNode("rig", -1);
        const int bone = f.addNode("bone", root);
        const int body = f.addNode("body", root);
        f.attachQuad(body, {f.addColorMaterial("body", {0, 1, 0, 1})}, 1.0f, true);
        f.attachSkin(body, {bone});
        std::string error;
        auto model = GlbReader().parse(f.bytes(), "m", &error);
        ASSERT_TRUE(model) << error;
        if (cut)
            model->visit([&edgedPicture](Node& node) {
                for (const auto& material : node.materials()) {
                    material->addLayer(std::make_shared<TextureLayer>(edgedPicture));
                    material->addLayer(std::make_shared<AlphaCutLayer>(0.5f));
                    EXPECT_TRUE(material->cutsOut());
                }
            });
        scene_->addChild(model);
        expectNear(at(drawn(), 32, 32), {0, 255, 0}, 2, "at rest");
        // Moves the joint and not the mesh node. Only skinning can carry the quad along, far
        // enough to uncover the centre pixel and cover one 16 columns to the right.
        model->find("bone")->setPosition({1.5f, 0, 0});
        const Image moved = drawn();
        expectNear(at(moved, 32, 32), {250, 216, 233}, 2, "old place");
        // +X is to the right on screen.
        expectNear(at(moved, 32 + 16, 32), {0, 255, 0}, 2, "new place");
    }
}

// Draws each box twice, first with the closed shells found on reading, which let the renderer
// leave out hidden faces, then with the shell list emptied so that every face is drawn. The two
// frames must match. The centre colour is checked as well, since two equally wrong frames would
// also match.
TEST_F(SceneRender, AClosedShellLooksTheSameWithTheFacesItHidesLeftOut)
{
    using W = rt::test::GlbFixture::BoxWinding;
    enum class Front { Opaque, Translucent, CutOut, OpaqueCutOut };
    struct Case {
        const char* name;
        W winding;
        bool mirrored;  // the node, or for a skinned box its joint, scaled by -1 along x
        bool skinned;
        Front front;    // the face towards the camera, changed after the model is read
        Rgb centre;
    };
    const Rgb red{255, 0, 0};
    const Rgb blue{0, 0, 255};
    // Where the front can be seen through, the blue inside of the box has to be drawn. Half red
    // over blue gives {128, 0, 128}, and a front that is cut away leaves plain blue. A cut-out
    // that removes no pixel hides the inside like an opaque face, so red stays.
    const Case cases[] = {
        {"outward", W::Outward, false, false, Front::Opaque, red},
        {"inside out", W::Inward, false, false, Front::Opaque, red},
        {"mirrored", W::Outward, true, false, Front::Opaque, red},
        {"skinned, mirrored by its joint", W::Outward, true, true, Front::Opaque, red},
        {"front made translucent", W::Outward, false, false, Front::Translucent, {128, 0, 128}},
        {"front made a cut-out", W::Outward, false, false, Front::CutOut, blue},
        {"front a cut-out that cuts nothing", W::Outward, false, false, Front::OpaqueCutOut, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& child : scene_->children())
            scene_->removeChild(*child);
        rt::test::GlbFixture f;
        const int root = f.addNode("rig", -1);
        const int joint = f.addNode("joint", root);
        const int body = f.addNode("box", root);
        f.attachBox(body, {f.addColorMaterial("sides", {0, 0, 1, 1}), f.addColorMaterial("front", {1, 0, 0, 1})},
                    3.0f, c.winding, c.skinned);
        if (c.skinned)
            f.attachSkin(body, {joint});
        auto model = GlbReader().parse(f.bytes(), "m");
        ASSERT_TRUE(model);
        auto& box = static_cast<Mesh&>(*model->find("box"));
        // Without a shell both frames would be drawn the same way and the comparison would prove
        // nothing.
        ASSERT_FALSE(box.geometry()->shells.empty()) << "the box is a closed shell when read";
        // Two-sided materials drop no face by themselves, so whatever is left out in the first
        // frame is left out because of the shells.
        for (const auto& material : box.materials())
            material->setTwoSided(true);
        // The material is swapped after the shells were recorded with an opaque front. What may be
        // left out therefore depends on the materials at drawing time, not on those seen when the
        // model was read.
        if (c.front == Front::Translucent)
            box.setMaterial(1, colour(0xFF0000, 0.5f));
        if (c.front == Front::CutOut || c.front == Front::OpaqueCutOut) {
            auto m = std::make_shared<Material>("cut");
            // Alpha 40 is 40/255 = 0.16, under the threshold of 0.5, so the whole front is
            // discarded; alpha 255 keeps all of it.
            m->addLayer(std::make_shared<TextureLayer>(
                halves(0xFF0000, 0xFF0000, true, c.front == Front::CutOut ? 40 : 255)));
            m->addLayer(std::make_shared<AlphaCutLayer>(0.5f));
            m->setLit(false);
            box.setMaterial(1, m);
        }
        // A scale of -1 along one axis reverses the turn of every triangle as seen on screen, so
        // front and back faces trade places.
        const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), glm::vec3(c.mirrored ? -1.0f : 1.0f, 1.0f, 1.0f));
        Node& turned = c.skinned ? *model->find("joint") : box;
        // The rightmost matrix acts first: the box is mirrored, then turned. The turn brings side
        // faces into view, so the comparison covers more than the front.
        turned.setLocalMatrix(glm::eulerAngleXY(glm::radians(20.0f), glm::radians(25.0f)) * mirror);
        scene_->addChild(model);

        const Image culled = drawn();
        expectNear(at(culled, 32, 32), c.centre, 3, "centre");
        box.geometry()->shells.clear();
        const Image whole = drawn();
        int differing = 0;
        // Compares every byte of the two frames, alpha included. A difference of 1 is let pass as
        // rounding.
        for (std::size_t i = 0; i < whole.rgba.size(); ++i)
            differing += std::abs(culled.rgba[i] - whole.rgba[i]) > 1 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "against the box drawn with every face";
    }
}
