/*
 * Checks the parts of the scene's material model that show without drawing, so no test here makes
 * a GL context. A material's layers decide whether it blends or cuts pixels out, and the tests
 * feed it pictures and colours of known alpha to see that answer change. Others follow materials
 * as shared objects: a clone shares layers with its source, and a replacement walks a node
 * subtree. The last test pins the vertex layout of a generated plane.
 */
#include "runtime/scene3d/AlphaCutLayer.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Plane.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <gtest/gtest.h>

using namespace rt;

namespace {
// A 2x2 picture has 16 bytes, and bytes 3, 7, 11 and 15 are the alphas, so every pixel gets the
// same alpha over mid grey.
std::shared_ptr<Texture> texture(std::uint8_t alpha, const std::string& name)
{
    Image image(2, 2);
    for (std::size_t i = 0; i < image.rgba.size(); ++i)
        image.rgba[i] = i % 4 == 3 ? alpha : 128;
    return Texture::fromImage(std::move(image), name);
}
}  // namespace

TEST(Material, ACloneKeepsNameFlagsAndSharesItsLayersUntilOneIsReplaced)
{
    Material face("face");
    face.addLayer(std::make_shared<TextureLayer>(texture(255, "face.jpg")));
    face.setTwoSided(true);
    face.setLit(false);
    auto copy = face.clone();
    EXPECT_EQ(copy->name(), "face");
    EXPECT_TRUE(copy->twoSided());
    EXPECT_FALSE(copy->lit());
    // Compares pointers: the clone holds the same layer object. Setting a layer then swaps only
    // the clone's slot, which is why the source still finds face.jpg afterwards.
    EXPECT_EQ(copy->layers()[0], face.layers()[0]);
    copy->setLayer(0, std::make_shared<TextureLayer>(texture(255, "new.png")));
    EXPECT_EQ(face.firstTextureLayer()->texture()->name(), "face.jpg");
    EXPECT_EQ(copy->firstTextureLayer()->texture()->name(), "new.png");
}

TEST(Material, BlendsWhenItsPictureHasAlphaOrItsColourIsTranslucent)
{
    struct Case {
        std::shared_ptr<MaterialLayer> layer;
        bool blends;
    };
    const Case cases[] = {
        {std::make_shared<TextureLayer>(texture(255, "a.jpg")), false},
        {std::make_shared<TextureLayer>(texture(100, "a.png")), true},
        {std::make_shared<ColorLayer>(0xFF0000), false},
        {std::make_shared<ColorLayer>(0xFF0000, 0.5f), true},
    };
    for (const Case& c : cases) {
        Material m("m");
        m.addLayer(c.layer);
        EXPECT_EQ(m.blends(), c.blends);
    }
}

TEST(Material, CutsOutOnlyWhereAPixelCanFallUnderItsThreshold)
{
    struct Case {
        const char* name;
        std::shared_ptr<MaterialLayer> layer;
        float threshold;  // no cut-out layer when 0
        bool cuts;
    };
    // A pixel is cut when its alpha lies strictly under the threshold. Alpha 100 is 100/255 =
    // 0.39, under 0.5; alpha 255 is 1.0, which is not under 1.0 but is under 1.5.
    const Case cases[] = {
        {"no cut-out", std::make_shared<TextureLayer>(texture(100, "a.png")), 0.0f, false},
        {"an opaque picture", std::make_shared<TextureLayer>(texture(255, "a.png")), 0.5f, false},
        {"an opaque picture, threshold 1", std::make_shared<TextureLayer>(texture(255, "a.png")), 1.0f, false},
        {"an opaque picture, threshold above 1", std::make_shared<TextureLayer>(texture(255, "a.png")), 1.5f, true},
        {"a picture with alpha", std::make_shared<TextureLayer>(texture(100, "a.png")), 0.5f, true},
        {"an opaque colour", std::make_shared<ColorLayer>(0xFF0000), 0.5f, false},
        {"a translucent colour", std::make_shared<ColorLayer>(0xFF0000, 0.5f), 0.5f, true},
    };
    for (const Case& c : cases) {
        Material m("m");
        m.addLayer(c.layer);
        if (c.threshold > 0.0f)
            m.addLayer(std::make_shared<AlphaCutLayer>(c.threshold));
        EXPECT_EQ(m.cutsOut(), c.cuts) << c.name;
    }
}

TEST(Material, ReportsACutOutOnlyAfterTheFirstLayer)
{
    Material m("m");
    m.addLayer(std::make_shared<AlphaCutLayer>(0.5f));
    EXPECT_FALSE(m.hasAlphaCutAfterFirst());
    m.addLayer(std::make_shared<AlphaCutLayer>(0.5f));
    // Two layers now, and the second one counts because its index is above 0. Index 5 is past the
    // end, so setLayer throws instead of growing the list.
    EXPECT_TRUE(m.hasAlphaCutAfterFirst());
    EXPECT_FLOAT_EQ(m.alphaCutThreshold(), 0.5f);
    EXPECT_THROW(m.setLayer(5, std::make_shared<AlphaCutLayer>()), std::out_of_range);
}

TEST(Material, ReplacingAMaterialChangesEveryUseInTheSubtreeAndNothingElse)
{
    auto shared = std::make_shared<Material>("body");
    // Has the same name as the first material on purpose: replacement goes by object, not by name,
    // so m3 must keep this one.
    auto other = std::make_shared<Material>("body");
    auto root = Node::create("model");
    auto m1 = makePlane("m1", 1, 1, 1, shared);
    auto m2 = makePlane("m2", 1, 1, 1, shared);
    auto m3 = makePlane("m3", 1, 1, 1, other);
    root->addChild(m1);
    m1->addChild(m2);
    root->addChild(m3);
    auto outside = makePlane("outside", 1, 1, 1, shared);

    EXPECT_EQ(root->findMaterial("body"), shared);  // first in pre-order
    auto replacement = shared->clone();
    root->replaceMaterial(*shared, replacement);
    EXPECT_EQ(m1->surfaces()[0].material, replacement);
    EXPECT_EQ(m2->surfaces()[0].material, replacement);
    EXPECT_EQ(m3->surfaces()[0].material, other);
    EXPECT_EQ(outside->surfaces()[0].material, shared);
}

TEST(Plane, LiesInItsXYPlaneWithTextureOriginAtTheTopLeft)
{
    auto plane = makePlane("p", 4, 2, 2, std::make_shared<Material>("color"));
    const Geometry& g = *plane->geometry();
    // Two segments a side give 3 x 3 = 9 vertices and 2 x 2 x 2 = 8 triangles, hence 24 indices.
    // Vertices start at the top left, (-4/2, 2/2), and end at the bottom right.
    ASSERT_EQ(g.positions.size(), 9u);
    EXPECT_EQ(g.positions[0], glm::vec3(-2, 1, 0));
    EXPECT_EQ(g.uvs[0], glm::vec2(0, 0));
    EXPECT_EQ(g.positions[8], glm::vec3(2, -1, 0));
    EXPECT_EQ(g.uvs[8], glm::vec2(1, 1));
    EXPECT_EQ(g.indices.size(), 24u);
    EXPECT_EQ(g.validate(), "");
    EXPECT_THROW(makePlane("p", 1, 1, 0, nullptr), std::invalid_argument);
}
