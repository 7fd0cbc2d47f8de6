// Opens the generated package the way the app does: restore, parse, look names up.
#include "runtime/io/Zlib.h"
#include "GlbParser.h"
#include "KeyScrambler.h"

#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <tovira/BuildConfig.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tovira::assets::GlbParser;
using tovira::assets::KeyScrambler;

namespace {

// Relative paths such as "assets/w/model/..." are resolved under kPublic or kExtra, which share
// one layout. kImages holds the built-in pictures and is read directly, without locate().
const fs::path kPublic = fs::path(tovira::build::kPackageDir) / "Public";
const fs::path kImages = fs::path(tovira::build::kPackageDir) / "res" / "images";
const fs::path kServer = fs::path(tovira::build::kServerContentDir);
const fs::path kExtra = kServer / "extra";

// Gives nullopt when the file cannot be opened; an empty file gives an empty vector instead.
std::optional<std::vector<std::uint8_t>> readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The package first, then the asset server's own files.
std::optional<fs::path> locate(const std::string& relative)
{
    if (fs::exists(kPublic / relative))
        return kPublic / relative;
    if (fs::exists(kExtra / relative))
        return kExtra / relative;
    return std::nullopt;
}

KeyScrambler modelKey() { return KeyScrambler(*KeyScrambler::tryParseKey(tovira::build::kModelKey)); }

// One model file seen through two readers: the raw glTF structure for checking names and
// accessors, and the engine's node tree for checking what the app will find.
struct Loaded {
    tinygltf::Model model;
    // The tree the app's loader gets from the engine's reader, root named by the cache key.
    std::shared_ptr<rt::Node> tree;
    // Size on disk, before restoring or parsing.
    std::size_t fileSize = 0;
};

// Finds the file, reads it, restores the bytes and parses them twice. A failure at any of the
// checked steps gives nullopt, and a path found in neither tree is named in the error text.
std::optional<Loaded> loadModel(const std::string& relative, std::string& error)
{
    auto path = locate(relative);
    if (!path) {
        error = relative + " is in neither the package nor the server content";
        return std::nullopt;
    }
    auto bytes = readBytes(*path);
    Loaded out;
    out.fileSize = bytes->size();
    // Restoring works in place and has to come before both parsers, which read the same buffer.
    modelKey().restore(*bytes);
    auto model = GlbParser::tryParse(*bytes, error);
    if (!model)
        return std::nullopt;
    out.model = std::move(*model);
    // Dropping the last four characters removes ".m3d", so "wface_0001.m3d" names its root
    // "wface_0001".
    const std::string file = fs::path(relative).filename().string();
    out.tree = rt::GlbReader().parse(*bytes, file.substr(0, file.size() - 4), &error);
    if (!out.tree)
        return std::nullopt;
    return out;
}

// Below the root: the loader renames the root after the file, which for a texture-variant
// model is also the name of its mesh node.
int findNode(const tinygltf::Model& m, const std::string& name)
{
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].name == name && static_cast<int>(i) != m.scenes[0].nodes[0])
            return static_cast<int>(i);
    // A missing node is -1, which materialsOf() takes as a node without materials.
    return -1;
}

// Gives one entry per primitive, in file order, with an empty string for a primitive that has no
// material. Comparing the result with a list therefore checks the number and order of primitives
// as well as the names.
std::vector<std::string> materialsOf(const tinygltf::Model& m, int node)
{
    std::vector<std::string> out;
    if (node < 0 || m.nodes[static_cast<std::size_t>(node)].mesh < 0)
        return out;
    for (const auto& p : m.meshes[static_cast<std::size_t>(m.nodes[static_cast<std::size_t>(node)].mesh)].primitives)
        out.push_back(p.material >= 0 ? m.materials[static_cast<std::size_t>(p.material)].name : "");
    return out;
}

// Copies the elements as one block, so T must have exactly the accessor's element layout (float,
// vec3 or vec4 of floats) and the data must be tightly packed; a byte stride in the view is not
// taken into account.
template <typename T>
std::vector<T> readAccessor(const tinygltf::Model& m, int index)
{
    const auto& acc = m.accessors[static_cast<std::size_t>(index)];
    const auto& view = m.bufferViews[static_cast<std::size_t>(acc.bufferView)];
    const auto& buf = m.buffers[static_cast<std::size_t>(view.buffer)];
    std::vector<T> out(acc.count);
    std::memcpy(out.data(), buf.data.data() + view.byteOffset + acc.byteOffset, acc.count * sizeof(T));
    return out;
}

// The app's models are read as having one root: the first node of the first scene.
const tinygltf::Node& rootOf(const tinygltf::Model& m)
{
    return m.nodes[static_cast<std::size_t>(m.scenes[0].nodes[0])];
}

// Merges the names from the package and the server's extra tree. The set sorts them and lists a
// name found in both once; a directory that exists in neither gives an empty result.
std::vector<std::string> filesUnder(const std::string& relativeDir)
{
    std::set<std::string> names;
    for (const fs::path& base : {kPublic, kExtra})
        if (fs::exists(base / relativeDir))
            for (const auto& e : fs::directory_iterator(base / relativeDir))
                names.insert(e.path().filename().string());
    return {names.begin(), names.end()};
}

// Cuts at the last dot, so dots earlier in the name are kept.
std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

// The letter is both the directory under assets/ and the first character of the part and motion
// names.
const char* const kSexes[] = {"w", "m"};

}  // namespace

// Walks the model directories as they are on disk instead of a fixed list, so a newly added part
// is held to the same rules without a change here.
TEST(AvatarPackage, everyPartModelRestoresToAModelSkinnedToTheSharedRigWithoutKeyframes)
{
    for (const char* s : kSexes) {
        auto files = filesUnder(std::string("assets/") + s + "/model");
        // Without a lower bound, an empty or misplaced directory would let the loop below pass
        // without checking anything.
        ASSERT_GE(files.size(), 20u) << s;
        for (const auto& file : files) {
            SCOPED_TRACE(file);
            std::string code = stem(file);
            // Skips the sex letter: "wmocy_a000" gives "mo" here, so a motion placed among the
            // part models is caught.
            EXPECT_NE(code.substr(1, 2), "mo");
            EXPECT_EQ(code.find("_ver"), std::string::npos);
            std::string error;
            auto loaded = loadModel(std::string("assets/") + s + "/model/" + file, error);
            ASSERT_TRUE(loaded) << error;
            const auto& m = loaded->model;
            EXPECT_GE(loaded->fileSize, 1024u);
            // The tree's root carries the name passed to the reader, which is the file name
            // without its extension.
            EXPECT_EQ(loaded->tree->name(), code);
            ASSERT_EQ(m.skins.size(), 1u);
            EXPECT_GE(m.skins[0].joints.size(), 15u);
            EXPECT_LE(m.skins[0].joints.size(), 64u);
            // rfind with position 0 can match only at the start, so this asks whether the joint's
            // name begins with "rig_".
            for (int j : m.skins[0].joints)
                EXPECT_EQ(m.nodes[static_cast<std::size_t>(j)].name.rfind("rig_", 0), 0u);
            for (const auto& mesh : m.meshes)
                for (const auto& p : mesh.primitives) {
                    // Joints and weights tie the vertices to the skin, and a primitive needs both;
                    // the texture coordinates are checked apart so that a failure tells which is
                    // missing.
                    EXPECT_TRUE(p.attributes.count("JOINTS_0") && p.attributes.count("WEIGHTS_0")) << mesh.name;
                    EXPECT_TRUE(p.attributes.count("TEXCOORD_0")) << mesh.name;
                }
            // As the engine reads it: no timeline of its own, so an appended motion's label starts
            // at frame 0, and every material's first layer names its picture (the suffix decides
            // the cut-out the mesh set-up gives it).
            loaded->tree->visit([](rt::Node& node) {
                EXPECT_EQ(node.frameCount(), 0) << node.name();
                for (const auto& mat : node.materials()) {
                    const rt::TextureLayer* layer = mat->firstTextureLayer();
                    // A failed assertion leaves only this callback, so the visit goes on with the
                    // next node.
                    ASSERT_TRUE(layer && layer->texture()) << mat->name();
                    const std::string& pic = layer->texture()->name();
                    // The length test comes first because size() - 4 would wrap around for a
                    // shorter name. A bare ".png" does not pass either.
                    bool named = pic.size() > 4 && (pic.substr(pic.size() - 4) == ".png" || pic.substr(pic.size() - 4) == ".jpg");
                    EXPECT_TRUE(named) << mat->name() << " wears \"" << pic << "\"";
                }
            });
        }
    }
}

// Checks six face styles for each sex, and each must carry the same four nodes, so that styles can
// be exchanged without changing the lookups.
TEST(AvatarPackage, faceModelsCarryTheNodesAndMaterialsTheAppLooksUp)
{
    // Node name to its materials in primitive order. The face node has two primitives, and the
    // comparison fails if they are swapped or a third is added.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"face", {"face", "shangya"}}, {"xiaya", {"xiaya"}}, {"shetou", {"shetou"}}, {"glasses", {"glasses"}}};
    for (const char* s : kSexes)
        for (int style = 1; style <= 6; ++style) {
            std::string code = std::string(s) + "face_000" + std::to_string(style);
            SCOPED_TRACE(code);
            std::string error;
            auto loaded = loadModel(std::string("assets/") + s + "/model/" + code + ".m3d", error);
            ASSERT_TRUE(loaded) << error;
            for (const auto& [node, materials] : expected)
                EXPECT_EQ(materialsOf(loaded->model, findNode(loaded->model, node)), materials) << node;
        }
}

TEST(AvatarPackage, partsOfEachKindHaveTheNodesTheirHandlersNeed)
{
    // One row is tried for both sexes; the sex letter is put in front of the code when the file
    // name is built.
    struct Case {
        const char* code;  // without the sex letter
        // Null means that the node's name does not matter and the material may sit anywhere in the
        // model.
        const char* node;
        const char* material;
        bool firstChild;   // the node must be the root's first direct child
        bool cutOut = false;  // its picture is a ".png", so the mesh set-up gives it an alpha cut-out
    };
    const Case cases[] = {
        {"hair_0001", "hair", "hair", true, true}, {"hair_0002", "hair", "hair", true, true}, {"hair_0003", "hair", "hair", true, true},
        {"yifuT01", "yifuT01", "yifuT01", false}, {"kuziT01", "kuziT01", "kuziT01", false}, {"shoeT01", "shoeT01", "shoeT01", false},
        {"suit_0000", nullptr, "body", false},   {"yifu_0000", nullptr, "body", false}, {"kuzi_0000", nullptr, "body", false},
        {"shoe_0000", nullptr, "body", false},   {"facePlane", "facePlane", "facePlane", false, true},
    };
    for (const char* s : kSexes)
        for (const auto& c : cases) {
            std::string code = s + std::string(c.code);
            SCOPED_TRACE(code);
            std::string error;
            auto loaded = loadModel(std::string("assets/") + s + "/model/" + code + ".m3d", error);
            ASSERT_TRUE(loaded) << error;
            const auto& m = loaded->model;
            // A capital T in the code marks a texture variant, whose node and material names carry
            // the sex letter too: "yifuT01" becomes "wyifuT01". For "hair_0001" both names stay
            // "hair" for either sex.
            bool variant = std::string(c.code).find('T') != std::string::npos;
            std::string node = c.node ? (variant ? s + std::string(c.node) : c.node) : "";
            std::string material = variant ? s + std::string(c.material) : c.material;
            if (!node.empty()) {
                int n = findNode(m, node);
                ASSERT_GE(n, 0);
                auto mats = materialsOf(m, n);
                // The node may wear further materials; the one asked for just has to be among
                // them.
                EXPECT_NE(std::find(mats.begin(), mats.end(), material), mats.end());
                if (c.firstChild) {
                    // at(0) throws on a root without children, which ends the test as a failure
                    // instead of reading past the end.
                    EXPECT_EQ(rootOf(m).children.at(0), n);
                    // The animation clock, as the app takes it from the parsed tree.
                    const rt::Mesh* clock = loaded->tree->firstChildMesh();
                    ASSERT_NE(clock, nullptr);
                    EXPECT_EQ(clock->name(), node);
                    // The names could match on a mesh deeper in the tree, so the pointer is
                    // compared with the root's first child as well.
                    EXPECT_EQ(clock, loaded->tree->children().front().get());
                }
                if (c.cutOut) {
                    auto mat = loaded->tree->findMaterial(material);
                    ASSERT_TRUE(mat && mat->firstTextureLayer());
                    const std::string& pic = mat->firstTextureLayer()->texture()->name();
                    EXPECT_TRUE(pic.size() > 4 && pic.compare(pic.size() - 4, 4, ".png") == 0) << pic;
                }
            } else {
                // Rows without a node search the material list of the whole file.
                bool found = false;
                for (const auto& mat : m.materials)
                    found = found || mat.name == material;
                EXPECT_TRUE(found);
            }
        }
}

// Puts suit, shoes, face and hair together and measures their common bounding box, since no single
// part reaches from floor to crown.
TEST(AvatarPackage, theFigureStandsOnTheFloorAndFacesTheEnginesMinusZ)
{
    for (const char* s : kSexes) {
        // The limits start far outside on the wrong side, so the first vertex replaces both.
        glm::vec3 lo(1e9f), hi(-1e9f), mouth(0.0f);
        for (const char* part : {"suit_0000", "shoe_0000", "face_0001", "hair_0001"}) {
            std::string error;
            auto loaded = loadModel(std::string("assets/") + s + "/model/" + s + part + ".m3d", error);
            ASSERT_TRUE(loaded) << error;
            const auto& m = loaded->model;
            for (const auto& mesh : m.meshes)
                for (const auto& p : mesh.primitives) {
                    // These are the positions stored in the mesh; node transforms are not applied,
                    // so the parts must already be modelled in the figure's own space.
                    auto pos = readAccessor<glm::vec3>(m, p.attributes.at("POSITION"));
                    for (const auto& v : pos) {
                        lo = glm::min(lo, v);
                        hi = glm::max(hi, v);
                    }
                    // One vertex is enough to tell which side the mouth is on. If no mesh has this
                    // name, the value stays zero and the z check below fails.
                    if (mesh.name == "shetou")
                        mouth = pos.front();
                }
        }
        EXPECT_NEAR(lo.y, 0.0f, 0.2f) << s;
        // The figure is about 45 units high, between 43 and 47; the camera framing check further
        // down uses a box of 46.
        EXPECT_NEAR(hi.y, 45.0f, 2.0f) << s;
        EXPECT_NEAR((lo.x + hi.x) / 2.0f, 0.0f, 0.5f) << s;
        // glTF +Z is the engine's -Z: the mouth is on the side the engine's camera looks from.
        EXPECT_GT(mouth.z, 4.0f) << s;
    }
}

namespace {

// Keyframes of one animated property: times[k] in seconds belongs to values[k].
struct Track {
    std::vector<float> times;
    std::vector<glm::vec4> values;
};

// Gathers the channels of the file's animations under "node/property", for example
// "cam_1/translation". Two channels with the same key would leave the later one.
std::map<std::string, Track> tracksOf(const tinygltf::Model& m)
{
    std::map<std::string, Track> out;
    for (const auto& anim : m.animations)
        for (const auto& ch : anim.channels) {
            const auto& sampler = anim.samplers[static_cast<std::size_t>(ch.sampler)];
            Track t;
            t.times = readAccessor<float>(m, sampler.input);
            // Rotations are quaternions stored as x, y, z, w. The other paths are read as three
            // components and padded with w = 0, so translation and scale fit the same type; a
            // morph weight channel would not.
            if (ch.target_path == "rotation") {
                t.values = readAccessor<glm::vec4>(m, sampler.output);
            } else {
                for (const auto& v : readAccessor<glm::vec3>(m, sampler.output))
                    t.values.emplace_back(v, 0.0f);
            }
            out[m.nodes[static_cast<std::size_t>(ch.target_node)].name + "/" + ch.target_path] = std::move(t);
        }
    return out;
}

// The tree's length is that of its longest node, and 0 when no node has keyframes.
int longestTimeline(rt::Node& tree)
{
    int longest = 0;
    tree.visit([&](rt::Node& node) { longest = std::max(longest, node.frameCount()); });
    return longest;
}

// Names without the sex letter. The tests below treat two of them specially: mocy_a000 is the idle
// motion and mocy_a999 the photo pose.
const char* const kMotions[] = {"mocy_a000", "mocy_a999", "mocy_a001", "mocy_b001", "mocy_b002"};

}  // namespace

// Holds a motion to the frame grid of 30 per second, to one common length for its tracks and to a
// smooth seam between its last and first frame.
TEST(AvatarPackage, motionsAreLoopsOfWholeFramesOnTheSharedRig)
{
    for (const char* s : kSexes)
        for (const char* motion : kMotions) {
            std::string code = s + std::string(motion);
            SCOPED_TRACE(code);
            std::string error;
            auto loaded = loadModel(std::string("assets/") + s + "/motion/" + code + ".m3d", error);
            ASSERT_TRUE(loaded) << error;
            const auto& m = loaded->model;
            // A motion carries only the rig's movement; the geometry comes from the part models.
            EXPECT_TRUE(m.meshes.empty());
            auto tracks = tracksOf(m);
            ASSERT_FALSE(tracks.empty());
            // The first track sets the length, and the loop below requires the others to match it.
            std::size_t frames = tracks.begin()->second.times.size();
            EXPECT_GT(frames, 1u);
            // The label the app appends covers the longest timeline the engine read.
            EXPECT_EQ(longestTimeline(*loaded->tree), static_cast<int>(frames));
            // At 30 frames per second, 48 frames make the idle loop at least 1.6 seconds long.
            if (code.substr(1) == "mocy_a000") {
                EXPECT_GE(frames, 48u);
            }
            const bool still = code.substr(1) == "mocy_a999";
            for (const auto& [name, t] : tracks) {
                EXPECT_EQ(name.rfind("rig_", 0), 0u) << name;
                ASSERT_EQ(t.times.size(), frames) << name;
                // The largest change between neighbouring frames is the measure for the seam, so a
                // fast motion may have a larger jump there than a slow one.
                float worstStep = 0.0f;
                for (std::size_t k = 0; k < frames; ++k) {
                    // Frame k has to lie at k / 30 seconds, so frame 15 is at 0.5. A skipped or
                    // doubled key shifts the later ones and fails from there on.
                    EXPECT_NEAR(t.times[k] * 30.0f, static_cast<float>(k), 1e-3f) << name;
                    // The difference is taken per component, so a quaternion that changes sign
                    // between frames counts as a step of length 2 although the pose is the same.
                    if (k > 0)
                        worstStep = std::max(worstStep, glm::length(t.values[k] - t.values[k - 1]));
                }
                // The last frame leads into the first as smoothly as any frame into the next.
                float seam = glm::length(t.values.back() - t.values.front());
                // A worst step of 0.02 allows a seam of 0.0301. The small constant leaves room for
                // rounding in a track that does not move, where the worst step is 0.
                EXPECT_LE(seam, worstStep * 1.5f + 1e-4f) << name;
                if (still) {
                    // The photo pose has keyframes like the others, but they must hold the same
                    // values throughout.
                    EXPECT_LT(worstStep, 1e-6f) << name;
                }
            }
        }
}

namespace {

// Every corner of the figure's box is inside the view of a camera whose full view is
// d * tan(30 degrees) wide at distance d, on a viewport of the top three quarters of a
// 640 x 960 screen.
bool framesTheFigure(const glm::vec3& position, const glm::quat& rotation, glm::vec3 lift)
{
    // The viewport is 640 wide and three quarters of 960, that is 720, high, which gives about
    // 0.889.
    const float aspect = 640.0f / 720.0f;
    // Eight corners of a box 16 wide, 46 high and 8 deep. The view is a convex pyramid, so when
    // the corners are inside, the whole box is.
    for (float x : {-8.0f, 8.0f})
        for (float y : {0.0f, 46.0f})
            for (float z : {-4.0f, 4.0f}) {
                // Moves the corner into the camera's own space by undoing its position first and
                // then its rotation. The lift is added before that, since it raises the figure and
                // not the camera.
                glm::vec3 c = glm::inverse(rotation) * (glm::vec3(x, y, z) + lift - position);
                float depth = -c.z;  // glTF cameras look along their local -Z
                // A corner level with the camera or behind it cannot be seen, and a negative depth
                // would make the limits below meaningless.
                if (depth <= 0.0f)
                    return false;
                // At depth 100 the full view is 57.7 wide, so x may reach 28.9 to either side and
                // y 28.9 / 0.889, about 32.5, up or down.
                float halfWidth = depth * std::tan(glm::radians(30.0f)) / 2.0f;
                if (std::abs(c.x) > halfWidth || std::abs(c.y) > halfWidth / aspect)
                    return false;
            }
    return true;
}

}  // namespace

// The companion is a second file beside the motion with "_v" added to its name. It holds the
// camera's path, and this test ties its length and view to the motion it belongs to.
TEST(AvatarPackage, everyMotionButThePhotoPoseHasACompanionWhoseCameraFramesTheFigure)
{
    for (const char* s : kSexes)
        for (const char* motion : kMotions) {
            std::string code = s + std::string(motion);
            SCOPED_TRACE(code);
            std::string companion = std::string("assets/") + s + "/motion/" + code + "_v.m3d";
            // The photo pose must have no companion in either tree, so there is nothing further to
            // load for it.
            if (code.substr(1) == "mocy_a999") {
                EXPECT_FALSE(locate(companion));
                continue;
            }
            std::string error;
            auto base = loadModel(std::string("assets/") + s + "/motion/" + code + ".m3d", error);
            auto loaded = loadModel(companion, error);
            ASSERT_TRUE(base && loaded) << error;
            const auto& m = loaded->model;
            const auto& root = rootOf(m);
            // An empty vector means that the file gives no transform. With a plain root and cam_1
            // directly below it, the camera's own translation and rotation are already its place
            // in the scene, and the framing checks can use them as they are.
            EXPECT_TRUE(root.translation.empty() && root.rotation.empty() && root.scale.empty() && root.matrix.empty());
            int cam = findNode(m, "cam_1");
            ASSERT_GE(cam, 0);
            EXPECT_NE(std::find(root.children.begin(), root.children.end(), cam), root.children.end());
            // Before it plays, the companion's camera already frames the figure.
            const auto& camNode = m.nodes[static_cast<std::size_t>(cam)];
            ASSERT_EQ(camNode.translation.size(), 3u);
            // The identity, used when the file leaves the rotation out. glm's constructor takes w
            // first while glTF stores it last, hence index 3 before 0, 1 and 2.
            glm::quat rest(1.0f, 0.0f, 0.0f, 0.0f);
            if (camNode.rotation.size() == 4)
                rest = glm::quat(static_cast<float>(camNode.rotation[3]), static_cast<float>(camNode.rotation[0]),
                                 static_cast<float>(camNode.rotation[1]), static_cast<float>(camNode.rotation[2]));
            // No motion is running yet, so the figure stands on the floor and the lift is zero.
            EXPECT_TRUE(framesTheFigure(glm::vec3(camNode.translation[0], camNode.translation[1], camNode.translation[2]), rest,
                                        glm::vec3(0.0f)));
            auto tracks = tracksOf(m);
            auto motionFrames = tracksOf(base->model).begin()->second.times.size();
            // at() throws when a track is missing, so a companion without both camera tracks fails
            // here.
            const auto& move = tracks.at("cam_1/translation");
            const auto& turn = tracks.at("cam_1/rotation");
            // Equal lengths let one index f address the camera and the figure in the same frame,
            // and keep the loop below inside both arrays.
            ASSERT_EQ(move.values.size(), motionFrames);
            ASSERT_EQ(turn.values.size(), motionFrames);
            auto rootMove = tracksOf(base->model).at("rig_root/translation");
            for (std::size_t f = 0; f < motionFrames; ++f) {
                glm::quat q(turn.values[f].w, turn.values[f].x, turn.values[f].y, turn.values[f].z);
                // A jump raises the box with the rig's root: at y = 3 it reaches from 3 to 49. A
                // downward movement is cut off at 0, so the box does not sink below the floor.
                glm::vec3 lift(0.0f, std::max(0.0f, rootMove.values[f].y), 0.0f);
                EXPECT_TRUE(framesTheFigure(glm::vec3(move.values[f]), q, lift)) << "frame " << f;
            }
            // The idle camera stands still; the catalogue motions' cameras move.
            bool moves = false;
            // Compares with the first frame rather than the previous one; a single differing frame
            // is enough to count as moving.
            for (std::size_t f = 1; f < motionFrames; ++f)
                moves = moves || move.values[f] != move.values[0] || turn.values[f] != turn.values[0];
            EXPECT_EQ(moves, code.substr(1) != "mocy_a000");
        }
}

// Reads the configuration as far as the per-frame use: unpacking, frame ranges, then the material
// names looked up in the companion model.
TEST(AvatarPackage, motionConfigurationRestoresToXmlWhoseEntriesNameCompanionMaterials)
{
    auto packed = readBytes(kPublic / "material/motion.mx");
    ASSERT_TRUE(packed);
    // The order matters: the file is inflated first, and the key is applied to the inflated bytes.
    auto inflated = rt::Zlib::inflate(*packed);
    ASSERT_TRUE(inflated);
    std::vector<std::uint8_t>& plain = inflated.value();
    EXPECT_GE(plain.size(), 1024u);
    KeyScrambler(*KeyScrambler::tryParseKey(tovira::build::kMotionKey)).restore(plain);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_buffer(plain.data(), plain.size()));
    // Takes the src elements at any depth; the motion's name is read from the element around each
    // one.
    auto srcs = doc.select_nodes("//src");
    ASSERT_GE(srcs.size(), 2u);
    std::set<std::string> motions;
    std::map<std::string, std::map<int, int>> coverage;  // motion -> frame -> entries
    for (const auto& hit : srcs) {
        pugi::xml_node src = hit.node();
        std::string motion = src.parent().attribute("name").value();
        motions.insert(motion);
        // The defaults make missing attributes fail: with neither present this compares -1 with
        // -2, and a missing start alone is caught by the next check.
        EXPECT_LE(src.attribute("startFrame").as_int(-1), src.attribute("endFrame").as_int(-2));
        EXPECT_GE(src.attribute("startFrame").as_int(-1), 0);
        std::string error;
        // The first letter of the motion's name is its directory, so "wmocy_a001" leads to
        // assets/w/motion/wmocy_a001_v.m3d.
        auto companion = loadModel("assets/" + motion.substr(0, 1) + "/motion/" + motion + "_v.m3d", error);
        ASSERT_TRUE(companion) << error;
        // A range past the clock's label (as long as the motion) would never be reached.
        auto base = loadModel("assets/" + motion.substr(0, 1) + "/motion/" + motion + ".m3d", error);
        ASSERT_TRUE(base) << error;
        // Frames count from 0, so a timeline of 60 frames allows an endFrame of 59 at most.
        EXPECT_LT(src.attribute("endFrame").as_int(), longestTimeline(*base->tree)) << motion;
        // Both ends belong to the range: entries for 0 to 10 and 10 to 20 would give frame 10 a
        // count of 2.
        for (int f = src.attribute("startFrame").as_int(); f <= src.attribute("endFrame").as_int(); ++f)
            ++coverage[motion][f];
        // Looked up as the per-frame synchronisation does: by name in the companion's tree,
        // the source's first layer being the texture that moves over.
        auto hasTexture = [&](const std::string& name) {
            // Each link is tested before the next is followed, so a material without a layer
            // counts as having no texture.
            auto mat = companion->tree->findMaterial(name);
            return mat && mat->firstTextureLayer() && mat->firstTextureLayer()->texture();
        };
        // An empty list gives no items, and an empty item between two commas is kept, so the name
        // lookup then fails on it.
        auto split = [](const std::string& list) {
            std::vector<std::string> out;
            std::stringstream in(list);
            for (std::string item; std::getline(in, item, ',');)
                out.push_back(item);
            return out;
        };
        auto pictures = split(src.attribute("picture").value());
        auto targets = split(src.attribute("matName").value());
        // Pictures and targets belong together by position, so the two lists need the same length.
        EXPECT_EQ(pictures.size(), targets.size());
        for (const auto& name : pictures)
            EXPECT_TRUE(hasTexture(name)) << motion << " " << name;
        for (const auto& name : targets)
            EXPECT_TRUE(hasTexture(name)) << motion << " " << name;
    }
    // Exactly these two motions have entries; a new one in the configuration has to be added here.
    EXPECT_EQ(motions, (std::set<std::string>{"wmocy_a001", "mmocy_a001"}));
    // Later entries replace earlier ones on shared frames, so each motion has overlapping ranges.
    for (const auto& [motion, frames] : coverage)
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& f) { return f.second > 1; })) << motion;
}

namespace {

// Returns the lines and also hands back the raw text, because the byte order mark and line endings
// can be checked only there. A file that cannot be read gives empty text and a single empty line.
std::vector<std::string> catalogueLines(std::string& raw)
{
    auto bytes = readBytes(kServer / "material.json").value_or(std::vector<std::uint8_t>{});
    raw.assign(bytes.begin(), bytes.end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The equals sign matters for text that ends in a newline: "a\n" gives "a" and an empty last
    // line instead of hiding the extra one.
    while (start <= raw.size()) {
        auto end = raw.find('\n', start);
        lines.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// The catalogue is not one JSON document but one object per line, so the format of the lines is
// checked before their content.
TEST(AvatarPackage, catalogueHasOneLineOfTextFieldsPerWordAndSex)
{
    std::string raw;
    auto lines = catalogueLines(raw);
    ASSERT_FALSE(raw.empty());
    EXPECT_NE(raw.substr(0, 3), "\xEF\xBB\xBF");
    // A newline at the end would add an empty line, which would upset the count of 20 below.
    EXPECT_NE(raw.back(), '\n');
    EXPECT_EQ(raw.find('\r'), std::string::npos);
    ASSERT_EQ(lines.size(), 20u);
    std::set<std::string> seen;
    for (const auto& line : lines) {
        // With exceptions switched off, a malformed line gives a discarded value, which is not an
        // object, and the assertion can print the line.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        for (const char* field : {"type", "sex", "status", "total"})
            EXPECT_TRUE(j.contains(field)) << field;
        // insert() reports false for a pair already present, so a second line for the same word
        // and sex fails.
        EXPECT_TRUE(seen.insert(j.value("type", "") + "/" + j.value("sex", "")).second);
        ASSERT_TRUE(j["data"].is_array());
        for (const auto& item : j["data"])
            for (const char* field : {"id", "name", "title", "prices", "body", "level", "create_time", "type", "bigtype",
                                      "bz_click", "is_app", "src", "word"})
                EXPECT_TRUE(item.contains(field) && item[field].is_string()) << field << " in " << item.dump();
    }
    // Ten words for two sexes make 20 pairs. Together with the line count and the uniqueness
    // check, this leaves no room for a pair outside the list.
    for (const char* s : kSexes)
        for (const char* word : {"hair", "face", "glasses", "suit", "yifu", "kuzi", "shoe", "shinei", "mocy", "body"})
            EXPECT_TRUE(seen.count(std::string(word) + "/" + s)) << word << "/" << s;
}

// Works out from an item's fields which files the app will ask for, then looks for each of them in
// the package and on the server.
TEST(AvatarPackage, everyCatalogueItemHasItsModelPictureAndThumbnailInThePackageOrOnTheServer)
{
    std::string raw;
    for (const auto& line : catalogueLines(raw)) {
        auto j = nlohmann::json::parse(line);
        std::string sex = j["sex"];
        std::string type = j["type"];
        for (const auto& item : j["data"]) {
            std::string name = item["name"], bigtype = item["bigtype"], src = item["src"];
            SCOPED_TRACE(name);
            // The shop's pre-selection reads the worn field from the item's kind.
            EXPECT_EQ(item["type"], type == "shinei" ? type : sex + type);
            // A "hair" item for "w" must start with "whair", which is 1 + 4 characters; a
            // background item starts with "bg_" whatever the sex.
            EXPECT_EQ(name.substr(0, type == "shinei" ? 3 : 1 + type.size()), type == "shinei" ? "bg_" : sex + type);
            std::vector<std::string> needed;
            // Items of type body need no model file of their own; only their thumbnail, if they
            // name one, is looked for.
            if (bigtype == "model" && type != "body") {
                // Two underscores mark a texture variant. A name such as "wyifu_wyifuT01_0001"
                // takes the model "wyifuT01" from between them and a texture with the full name,
                // while "whair_0001" is itself the name of a model.
                auto first = name.find('_'), second = name.find('_', first + 1);
                if (second != std::string::npos) {
                    needed.push_back("assets/" + sex + "/model/" + name.substr(first + 1, second - first - 1) + ".m3d");
                    needed.push_back("assets/" + sex + "/texture/" + name + ".png");
                } else {
                    needed.push_back("assets/" + sex + "/model/" + name + ".m3d");
                }
            } else if (bigtype == "motion") {
                // A motion on sale needs its camera companion as well as the motion itself.
                needed.push_back("assets/" + sex + "/motion/" + name + ".m3d");
                needed.push_back("assets/" + sex + "/motion/" + name + "_v.m3d");
            } else if (bigtype == "glasses") {
                needed.push_back("assets/" + sex + "/glasses/" + name + ".png");
            } else if (bigtype == "background") {
                needed.push_back("assets/background/" + name + ".jpg");
            }
            // An empty src means no thumbnail. Backgrounds keep theirs in one shared directory,
            // the other types in one per sex.
            if (!src.empty())
                needed.push_back(type == "shinei" ? "material/bg/" + src : "material/" + sex + "/" + src);
            for (const auto& rel : needed) {
                auto path = locate(rel);
                ASSERT_TRUE(path) << rel;
                // Pictures are decoded as well as found; for models, being present is enough here.
                if (rel.substr(rel.size() - 4) != ".m3d") {
                    auto picture = rt::decodeImage(*readBytes(*path));
                    EXPECT_TRUE(picture) << rel;
                }
            }
        }
    }
}

// Looks in both trees directly instead of through locate(), which would not tell where a file was
// found. These are files for which locate() has to fall through to the server's tree.
TEST(AvatarPackage, serverOnlyFilesAreServedButNotPackaged)
{
    for (const char* s : kSexes) {
        std::string S(s);
        for (const std::string& rel : {"assets/" + S + "/model/" + S + "hair_0002.m3d", "assets/" + S + "/glasses/" + S + "glasses_0002.png",
                                      "assets/" + S + "/motion/" + S + "mocy_b001.m3d", "material/" + S + "/" + S + "suit_5001.png"}) {
            EXPECT_TRUE(fs::exists(kExtra / rel)) << rel;
            EXPECT_FALSE(fs::exists(kPublic / rel)) << rel;
        }
    }
    for (const char* rel : {"assets/background/bg_0003.jpg", "material/bg/bg_0003.jpg"}) {
        EXPECT_TRUE(fs::exists(kExtra / rel)) << rel;
        EXPECT_FALSE(fs::exists(kPublic / rel)) << rel;
    }
}

TEST(AvatarPackage, uploadFixturesHaveTheirSizesAndStayOutOfThePackageAndTheServedTree)
{
    // The fixtures sit beside the extra directory, not inside it.
    const fs::path fixtures = kServer / "fixtures";
    struct Case {
        const char* file;
        int side;
    };
    for (const Case& c : {Case{"face_thumb_103.jpg", 103}, Case{"head_texture_512.jpg", 512}, Case{"face_2d_409.jpg", 409}}) {
        auto bytes = readBytes(fixtures / c.file);
        ASSERT_TRUE(bytes) << c.file;
        auto picture = rt::decodeImage(*bytes);
        ASSERT_TRUE(picture) << c.file;
        EXPECT_EQ(picture->width, c.side) << c.file;
        EXPECT_EQ(picture->height, c.side) << c.file;
    }
    auto gif = readBytes(fixtures / "make_3_frames.gif");
    ASSERT_TRUE(gif);
    // The first six bytes of a GIF name its version; 89a is the one that defines frame delays for
    // animation.
    EXPECT_EQ(std::string(gif->begin(), gif->begin() + 6), "GIF89a");
}

// The expected sizes are written out because other code relies on them: the mask tests below, for
// instance, use fixed pixel positions.
TEST(AvatarPackage, builtInImagesExistAtTheirSizes)
{
    struct Case {
        std::string file;
        int width, height;
    };
    std::vector<Case> cases = {
        {"face_mask_left.png", 512, 512}, {"face_mask_right.png", 512, 512}, {"xiaya.png", 128, 64},
        {"shangya.png", 128, 64},         {"shetou.jpg", 128, 64},           {"logoClass.png", 96, 32},
    };
    // The sex letter stands in front of some names and behind others, so each name is put together
    // separately.
    for (const std::string s : {"w", "m"}) {
        cases.push_back({s + "face_jm1.jpg", 512, 512});
        cases.push_back({s + "face_base.jpg", 512, 512});
        cases.push_back({"face_mask_" + s + ".png", 576, 573});
        cases.push_back({"face_frame_" + s + ".png", 576, 573});
        cases.push_back({"face_ear_" + s + ".png", 512, 512});
        cases.push_back({s + "body_001.jpg", 256, 256});
        cases.push_back({"jy_" + s + ".png", 576, 573});
        cases.push_back({"mask_" + s + "face_eye.png", 576, 573});
        for (int i = 1; i <= 6; ++i)
            cases.push_back({"mask_" + s + "face_000" + std::to_string(i) + ".png", 576, 573});
    }
    for (const auto& c : cases) {
        auto bytes = readBytes(kImages / c.file);
        ASSERT_TRUE(bytes) << c.file;
        // Decoded by the runtime's codec, as the built-in tables make their pictures.
        std::string why;
        // The decoder's reason goes into the failure message, since a size check alone would not
        // explain a broken file.
        auto image = rt::decodeImage(*bytes, &why);
        ASSERT_TRUE(image) << c.file << ": " << why;
        EXPECT_EQ(image->width, c.width) << c.file;
        EXPECT_EQ(image->height, c.height) << c.file;
    }
}

// Compares one pixel, at (100, 100), in the base face and the built-in face of both sexes.
TEST(AvatarPackage, baseAndBuiltInFacesHaveSkinAtTheReferencePixel)
{
    for (const std::string s : {"w", "m"})
        for (const std::string& file : {s + "face_base.jpg", s + "face_jm1.jpg"}) {
            auto image = rt::decodeImage(*readBytes(kImages / file));
            ASSERT_TRUE(image) << file;
            const std::uint8_t* p = image->pixel(100, 100);
            // A warm skin tone: red above green above blue, far from white and black.
            EXPECT_GT(p[0], p[1]) << file;
            // With red above green and green above blue, blue is the smallest channel, so the
            // lower limit of 100 below holds for the other two as well. A pixel of 224, 180, 150
            // passes.
            EXPECT_GT(p[1], p[2]) << file;
            EXPECT_GT(p[2], 100) << file;
            EXPECT_LT(p[2], 235) << file;
        }
}

namespace {

// For pictures that are known to exist and decode; the result is used without a check, so a new
// name should also be listed in builtInImagesExistAtTheirSizes.
rt::Image image(const std::string& file) { return *rt::decodeImage(*readBytes(kImages / file)); }

}  // namespace

// Each row from 140 to 399 needs a fully opaque pixel on both sides of the face, so that a scan
// along the row finds one in either window.
TEST(AvatarPackage, faceMaskHasAnOpaquePixelInBothSamplingWindowsOnEveryRow)
{
    for (const std::string s : {"w", "m"}) {
        rt::Image mask = image("face_mask_" + s + ".png");
        ASSERT_EQ(mask.width, 576);
        for (int y = 140; y <= 399; ++y) {
            bool left = false, right = false;
            // The left window is columns 221 to 323 and the right one 325 to 431; column 324
            // belongs to neither. An alpha of 254 does not count.
            for (int x = 221; x <= 323; ++x)
                left = left || mask.pixel(x, y)[3] == 255;
            for (int x = 431; x >= 325; --x)
                right = right || mask.pixel(x, y)[3] == 255;
            EXPECT_TRUE(left && right) << s << " row " << y;
        }
    }
}

// Checks that the six styles stay within the square that is cut out of the picture, fill a good
// part of it and differ from each other.
TEST(AvatarPackage, faceStyleMasksAreDistinctFaceShapesInsideTheCutStrip)
{
    for (const std::string s : {"w", "m"}) {
        std::set<std::vector<std::uint8_t>> shapes;
        for (int i = 1; i <= 6; ++i) {
            rt::Image mask = image("mask_" + s + "face_000" + std::to_string(i) + ".png");
            ASSERT_EQ(mask.width, 576);
            // 288 - 204.8 is 83.2, cut to 83, so the strip covers columns 83 to 491 and rows 0 to
            // 408.
            int x0 = static_cast<int>(mask.width / 2.0 - 204.8);
            long inside = 0, outside = 0;
            std::vector<std::uint8_t> alpha;
            for (int y = 0; y < mask.height; ++y)
                for (int x = 0; x < mask.width; ++x) {
                    std::uint8_t a = mask.pixel(x, y)[3];
                    alpha.push_back(a);
                    // The upper limits are exclusive, which makes the strip 409 pixels wide and
                    // high.
                    bool inStrip = x >= x0 && x < x0 + 409 && y < 409;
                    (inStrip ? inside : outside) += a > 0;
                }
            // Any alpha above 0 is counted, so even a faint soft edge outside the strip fails.
            EXPECT_EQ(outside, 0) << i;
            // A third of the 167281 pixels in the cut, so more than 55760 must be at least partly
            // visible.
            EXPECT_GT(inside, 409L * 409L / 3) << i;
            // The centre of the cut is face.
            EXPECT_EQ(mask.pixel(x0 + 204, 204)[3], 255) << i;
            // The whole alpha plane is the key, so two masks that differ only in colour count as
            // one shape and leave the set with fewer than six.
            shapes.insert(alpha);
        }
        EXPECT_EQ(shapes.size(), 6u) << s;
    }
}
