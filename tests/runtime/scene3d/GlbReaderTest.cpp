/*
 * Checks the model reader from both ends: well-formed files must give the right tree, and damaged
 * ones a diagnostic instead of a tree. Most good files come from the fixture, which writes
 * right-handed glTF axes, so expected z values are the negated ones. The files with bad buffer
 * views are put together by hand from JSON text, because the fixture writes only views that fit
 * their buffer. Each test builds its own input and shares no state with the others.
 */
#include "GlbFixture.h"

#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/SkinnedMesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <gtest/gtest.h>

#include <random>

using namespace rt;
using rt::test::GlbFixture;

namespace {

// A head with two materials, a glasses child and an animated node.
std::vector<std::uint8_t> headFile()
{
    GlbFixture f;
    const int root = f.addNode("head_root", -1, {1, 2, 3});
    const int face = f.addNode("face", root);
    const int glasses = f.addNode("glasses", face, {0, 0, 0.5f});
    const int jaw = f.addNode("jaw", root);
    // A braced list is evaluated left to right, so "face" is material 0 and "shangya" material 1,
    // the order the surface test expects.
    f.attachQuad(face, {f.addMaterial("face", "wface_jm1.jpg", rt::test::solidPng(4, 4, 0x808080FF)),
                        f.addMaterial("shangya", "shangya.png", rt::test::solidPng(2, 2, 0xFFFFFF80))});
    f.attachQuad(glasses, {f.addColorMaterial("glasses", {0, 0, 1, 1})});
    // Five keys, one per frame, with x and z both equal to the frame number, so a sampled frame
    // shows at once which key it came from and whether z was negated.
    f.addTranslationTrack(jaw, {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}});
    return f.bytes();
}

// The fixed name matters: tests expect it on the root and inside error messages.
std::shared_ptr<Node> parse(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr)
{
    return GlbReader().parse(bytes, "wface_0001", error);
}

}  // namespace

TEST(GlbReader, GivesTheFilesTopNodeRenamedByTheCallerAsTheRootWithItsChildrenInOrder)
{
    std::string error;
    auto root = parse(headFile(), &error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->name(), "wface_0001");
    EXPECT_TRUE(root->isModelRoot());
    // The file says (1, 2, 3); only z changes sign.
    EXPECT_EQ(glm::vec3(root->localMatrix()[3]), glm::vec3(1, 2, -3));
    ASSERT_EQ(root->children().size(), 2u);
    EXPECT_EQ(root->children()[0]->name(), "face");
    EXPECT_EQ(root->children()[1]->name(), "jaw");
    EXPECT_FALSE(root->children()[0]->isModelRoot());
    // The jaw has no mesh, so the face is the only direct child that can be returned here.
    EXPECT_EQ(root->firstChildMesh(), root->find("face"));
}

TEST(GlbReader, PutsSeveralTopNodesUnderANewRoot)
{
    GlbFixture f;
    f.addNode("one", -1);
    f.addNode("two", -1);
    std::string error;
    auto root = GlbReader().parse(f.bytes(), "pair", &error);
    ASSERT_TRUE(root) << error;
    // The caller's name goes to the added root, and the two top nodes keep their own names below
    // it.
    EXPECT_EQ(root->name(), "pair");
    EXPECT_TRUE(root->isModelRoot());
    ASSERT_EQ(root->children().size(), 2u);
    EXPECT_EQ(root->children()[1]->name(), "two");
}

TEST(GlbReader, NegatesZOfPositionsAndTranslationsAndKeepsFacesFacingTheSameWay)
{
    auto root = parse(headFile());
    ASSERT_TRUE(root);
    EXPECT_EQ(glm::vec3(root->find("glasses")->localMatrix()[3]), glm::vec3(0, 0, -0.5f));
    const auto* glasses = static_cast<const Mesh*>(root->find("glasses"));
    const Geometry& g = *glasses->geometry();
    // Seen by the engine's camera (on -Z, looking along +Z, +X to the right) the
    // face keeps the counter-clockwise turn a glTF viewer on +Z sees.
    const glm::vec3 a = g.positions[g.indices[0]], b = g.positions[g.indices[1]], c = g.positions[g.indices[2]];
    // The quad's first triangle in the file has b - a = (0, -1, 0) and c - a = (1, -1, 0), so z is
    // +1. Negating z leaves x and y alone, so the sign survives only if the index order does too;
    // reversed triangles would give -1.
    EXPECT_GT(glm::cross(b - a, c - a).z, 0.0f);
}

TEST(GlbReader, KeepsOneMaterialPerPrimitiveAndTexturesNamedByTheirPictureFiles)
{
    auto root = parse(headFile());
    ASSERT_TRUE(root);
    auto* face = static_cast<Mesh*>(root->find("face"));
    ASSERT_TRUE(face->isMesh());
    ASSERT_EQ(face->surfaces().size(), 2u);
    EXPECT_EQ(face->surfaces()[0].material->name(), "face");
    EXPECT_EQ(face->surfaces()[1].material->name(), "shangya");
    const TextureLayer* layer = face->surfaces()[1].material->firstTextureLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->texture()->name(), "shangya.png");
    EXPECT_EQ(layer->texture()->width(), 2);
    // The picture was made with an alpha of 0x80, so the texture must report it.
    EXPECT_TRUE(layer->texture()->hasAlpha());
    EXPECT_TRUE(face->surfaces()[0].material->twoSided());
    EXPECT_FALSE(root->findMaterial("glasses")->lit());
    // A material with only a colour has no picture, so it must give no layer rather than an empty
    // one.
    EXPECT_EQ(root->findMaterial("glasses")->firstTextureLayer(), nullptr);
}

TEST(GlbReader, SamplesNodeAnimationsToWholeFrames)
{
    auto root = parse(headFile());
    ASSERT_TRUE(root);
    Node& jaw = *root->find("jaw");
    // Keys at 0 to 4 thirtieths of a second make five frames, both ends included.
    ASSERT_EQ(jaw.frameCount(), 5);
    EXPECT_NEAR(jaw.keyframes()[2].translation.x, 2.0f, 1e-4);
    EXPECT_NEAR(jaw.keyframes()[2].translation.z, -2.0f, 1e-4);
    // The file animates translation only, and the frames must not claim a rotation it never gave.
    EXPECT_FALSE(jaw.keyframes()[2].hasRotation);
}

TEST(GlbReader, ReadsSkinsWithTheirJointsAndSkeletonRoot)
{
    GlbFixture f;
    const int root = f.addNode("rig", -1);
    const int hips = f.addNode("hips", root);
    const int spine = f.addNode("spine", hips);
    const int body = f.addNode("body", root);
    f.attachQuad(body, {f.addColorMaterial("body", {1, 1, 1, 1})}, 1.0f, true);
    f.attachSkin(body, {hips, spine});
    std::string error;
    auto model = GlbReader().parse(f.bytes(), "wyifu_0001", &error);
    ASSERT_TRUE(model) << error;
    auto* skinned = model->find("body");
    ASSERT_EQ(skinned->kind(), NodeKind::SkinnedMesh);
    auto& mesh = static_cast<SkinnedMesh&>(*skinned);
    ASSERT_EQ(mesh.joints().size(), 2u);
    // The joints are weak references, so each must be locked before use; the tree in `model` keeps
    // them alive.
    EXPECT_EQ(mesh.joints()[1].lock()->name(), "spine");
    // The fixture's skin names no skeleton, so the expected root is the model's top node, already
    // under the caller's name.
    EXPECT_EQ(mesh.skeletonRoot()->name(), "wyifu_0001");
    EXPECT_TRUE(mesh.geometry()->skinned());
}

TEST(GlbReader, RefusesASkinWithMoreThanSixtyFourJoints)
{
    GlbFixture f;
    const int root = f.addNode("rig", -1);
    std::vector<int> joints;
    // 65 joints is one over the limit, the smallest skin that must be refused.
    for (int i = 0; i < 65; ++i)
        joints.push_back(f.addNode("j" + std::to_string(i), root));
    const int body = f.addNode("body", root);
    f.attachQuad(body, {f.addColorMaterial("body", {1, 1, 1, 1})}, 1.0f, true);
    f.attachSkin(body, joints);
    std::string error;
    EXPECT_FALSE(GlbReader().parse(f.bytes(), "big", &error));
    EXPECT_NE(error.find("at most 64"), std::string::npos) << error;
}

TEST(GlbReader, ABadFileGivesAClearDiagnosticAndNoTree)
{
    const std::vector<std::uint8_t> good = headFile();
    std::vector<std::uint8_t> scrambled = good;
    // Adds values that repeat every seven bytes over the first 1024, the same pattern
    // restoredModelFile undoes by subtraction, so this looks like a file that was never restored.
    // The cast keeps each sum within a byte.
    for (std::size_t i = 0; i < 1024 && i < scrambled.size(); ++i)
        scrambled[i] = static_cast<std::uint8_t>(scrambled[i] + 0x3A + i % 7);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // The text is 20 bytes long, as much as the file header and the first chunk header together,
    // so it is not just too short. The truncated file keeps its header, whose stated length no
    // longer matches the bytes.
    const Case cases[] = {
        {"empty", {}, "not a glTF binary"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!'},
         "not a glTF binary"},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
         "truncated"},
        {"wrong key", scrambled, "wrong key"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find("model \"wface_0001\""), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

TEST(GlbReader, SurvivesRandomlyDamagedAndCutFiles)
{
    // The seed is fixed, so a failing round comes back with the same damage on the next run.
    const std::vector<std::uint8_t> good = headFile();
    std::mt19937 random(1234);
    int parsed = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = good;
        // One to eight bytes are overwritten, possibly the same one twice or with its old value,
        // so a round may change less than it seems.
        const int damage = 1 + static_cast<int>(random() % 8);
        for (int d = 0; d < damage; ++d)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        // Every fourth round also cuts the file, to any length from zero up to one byte short of
        // the whole.
        if (round % 4 == 0)
            bytes.resize(random() % bytes.size());
        std::string error;
        auto root = parse(bytes, &error);
        if (root)
            ++parsed;
        else
            EXPECT_FALSE(error.empty());
    }
    // Bytes inside pictures or padding do not always matter; most damage is caught.
    EXPECT_LT(parsed, 400);
}

namespace {

// Collects six bits per character and writes a byte whenever eight are waiting, so "TWFu" gives
// the three bytes of "Man". Characters outside the alphabet, such as the '=' padding, are skipped,
// and leftover bits at the end are dropped.
std::vector<std::uint8_t> fromBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const auto at = alphabet.find(c);
        if (at == std::string::npos)
            continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(at);
        if ((count += 6) >= 8) {
            count -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    return out;
}

// A glTF binary file of this JSON and a BIN chunk of `binBytes` zero bytes.
std::vector<std::uint8_t> glbOf(std::string json, std::size_t binBytes)
{
    // Chunk lengths must be multiples of four, and JSON is padded with spaces because they do not
    // change its meaning.
    while (json.size() % 4 != 0)
        json += ' ';
    std::vector<std::uint8_t> out;
    // Writes the lowest byte first, as the format demands on any machine: 2 becomes 2, 0, 0, 0.
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // A 12-byte file header and an 8-byte header for each of the two chunks: 100 bytes of JSON
    // with 8 of data make 136. Nothing pads the data, so `binBytes` should be a multiple of four.
    const auto total = static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + binBytes);
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    word(2);
    word(total);
    word(static_cast<std::uint32_t>(json.size()));
    out.insert(out.end(), {'J', 'S', 'O', 'N'});
    out.insert(out.end(), json.begin(), json.end());
    word(static_cast<std::uint32_t>(binBytes));
    out.insert(out.end(), {'B', 'I', 'N', 0});
    out.resize(out.size() + binBytes, 0);
    return out;
}

// The given text becomes the only buffer view, and the one picture reads through it from a buffer
// declared as 8 bytes. The view can thus be wrong in any way while the rest stays the same.
std::string imageFile(const std::string& view)
{
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":8}],)"
           R"("images":[{"bufferView":0,"mimeType":"image/png"}],"bufferViews":[)" +
           view + "]}";
}

}  // namespace

TEST(GlbReader, RefusesBufferViewsOutsideTheirBufferBeforeReadingAnyPicture)
{
    // An 8-byte buffer whose picture view claims 64 bytes from its end.
    const std::vector<std::uint8_t> picturePastTheEnd = fromBase64(
        "Z2xURgIAAADMAAAAqAAAAEpTT057ImFzc2V0Ijp7InZlcnNpb24iOiIyLjAifSwiYnVmZmVycyI6W3siYnl0ZUxlbmd0aCI6OH1dLCJpbWFnZXMi"
        "Olt7ImJ1ZmZlclZpZXciOjAsIm1pbWVUeXBlIjoiaW1hZ2UvcG5nIn1dLCJidWZmZXJWaWV3cyI6W3siYnVmZmVyIjowLCJieXRlT2Zmc2V0Ijo4"
        "LCJieXRlTGVuZ3RoIjo2NH1dfSAIAAAAQklOAIlQTkcNChoK");
    // Makes sure the pasted text was decoded whole, so the refusal below is not just that of a
    // shortened file.
    ASSERT_EQ(picturePastTheEnd.size(), 204u);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    // In the wrapping case 4 + 18446744073709551615 is 3 in 64 bits, so a plain check of offset
    // plus length against 8 would let it through. The unused view spans bytes 4 to 12 of 8, and
    // must be refused though no picture or accessor reads it.
    const Case cases[] = {
        {"picture past the end", picturePastTheEnd, "outside its buffer"},
        {"picture a gigabyte away", glbOf(imageFile(R"({"buffer":0,"byteOffset":1073741824,"byteLength":4})"), 8),
         "outside its buffer"},
        {"offset and length that wrap around",
         glbOf(imageFile(R"({"buffer":0,"byteOffset":4,"byteLength":18446744073709551615})"), 8), "outside its buffer"},
        {"unused view past the end",
         glbOf(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":8}],"bufferViews":[)"
               R"({"buffer":0,"byteLength":8},{"buffer":0,"byteOffset":4,"byteLength":8}]})",
               8),
         "buffer view 1 lies outside"},
        {"view of a missing buffer", glbOf(imageFile(R"({"buffer":3,"byteLength":4})"), 8), "does not exist"},
        {"negative offset", glbOf(imageFile(R"({"buffer":0,"byteOffset":-4,"byteLength":4})"), 8),
         "no valid byte length"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(GlbReader().parse(c.bytes, "hostile", &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // The same picture inside its buffer is read.
    std::string error;
    // The eight zero bytes are no PNG, so a picture that cannot be decoded must not fail the file;
    // only the view's place is checked here.
    EXPECT_TRUE(GlbReader().parse(glbOf(imageFile(R"({"buffer":0,"byteLength":8})"), 8), "fine", &error)) << error;
}
