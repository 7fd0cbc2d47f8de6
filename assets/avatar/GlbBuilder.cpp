/*
 * Collects the parts of a glTF scene in a tinygltf model and writes them out as one GLB file.
 * Every add method returns or uses plain indices into the model's arrays, so a part must be added
 * before another refers to it: materials before meshes, joint nodes before skins, and nodes,
 * meshes and skins before attachMesh. Vertex data, pictures, matrices and animation keys all go
 * into a single shared buffer through Impl. toGlb() serialises a copy, so the builder can be
 * extended and written again afterwards.
 */
#include "GlbBuilder.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>

namespace tovira::assets {

// Holds the tinygltf model, which keeps tiny_gltf.h out of the header. Both helpers append to
// buffer 0, which the GlbBuilder constructor creates.
struct GlbBuilder::Impl {
    tinygltf::Model model;

    std::vector<unsigned char>& data() { return model.buffers[0].data; }

    // Appends the bytes to the shared buffer and returns the index of the view that covers them. A
    // target of 0 means none, as used for pictures, matrices and animation data.
    int addView(const void* bytes, std::size_t size, int target)
    {
        auto& buf = data();
        // glTF wants accessor data aligned to its component size, at most 4 bytes here. A buffer
        // of 10 bytes gets two zeros, and the view starts at 12.
        while (buf.size() % 4 != 0)
            buf.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        // Taken after the padding and before the insert, so it points at the first byte of the new
        // data.
        view.byteOffset = buf.size();
        view.byteLength = size;
        view.target = target;
        const auto* p = static_cast<const unsigned char*>(bytes);
        buf.insert(buf.end(), p, p + size);
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size() - 1);
    }

    // Describes count tightly packed elements in a view of their own. elementSize must match
    // componentType and type, since it alone sets how many bytes are read: 10 VEC3 floats at 12
    // bytes each take 120. The bounds stay out of the file when left empty.
    int addAccessor(const void* bytes, std::size_t count, int componentType, int type, std::size_t elementSize,
                    int target, std::vector<double> minValues = {}, std::vector<double> maxValues = {})
    {
        tinygltf::Accessor acc;
        acc.bufferView = addView(bytes, count * elementSize, target);
        acc.componentType = componentType;
        acc.type = type;
        acc.count = count;
        acc.minValues = std::move(minValues);
        acc.maxValues = std::move(maxValues);
        model.accessors.push_back(acc);
        return static_cast<int>(model.accessors.size() - 1);
    }
};

GlbBuilder::GlbBuilder() : impl_(std::make_unique<Impl>())
{
    auto& m = impl_->model;
    m.asset.version = "2.0";
    m.asset.generator = "tovira-assets";
    m.buffers.emplace_back();
    m.scenes.emplace_back();
    m.defaultScene = 0;
    // Listed as used but not as required, so a reader without the extension may still load the
    // file and fall back to the ordinary material values.
    m.extensionsUsed.push_back("KHR_materials_unlit");
}

GlbBuilder::~GlbBuilder() = default;

// Returns the index that children, tracks, skins and attachMesh use to name this node. A parent of
// 0 or more must be an index returned earlier.
int GlbBuilder::addNode(const std::string& name, int parent, const glm::vec3& t, const glm::quat& r, const glm::vec3& s)
{
    auto& m = impl_->model;
    tinygltf::Node node;
    node.name = name;
    // Values equal to glTF's defaults are left out, and a reader fills them in.
    if (t != glm::vec3(0.0f))
        node.translation = {t.x, t.y, t.z};
    // glm's constructor takes w first, so this is the identity; glTF stores w last.
    if (r != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
        node.rotation = {r.x, r.y, r.z, r.w};
    if (s != glm::vec3(1.0f))
        node.scale = {s.x, s.y, s.z};
    m.nodes.push_back(node);
    int index = static_cast<int>(m.nodes.size() - 1);
    if (parent < 0)
        m.scenes[0].nodes.push_back(index);
    else
        m.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

// Each call embeds its own copy of the picture, even when the name was used before. Materials that
// should share a picture must share the index returned here.
int GlbBuilder::addMaterial(const std::string& name, const std::string& pictureName, const std::vector<std::uint8_t>& bytes)
{
    auto& m = impl_->model;
    tinygltf::Image image;
    image.name = pictureName;
    // The test is case-sensitive, and any name not ending in ".jpg" is treated as PNG. The choice
    // also decides the alpha mode below.
    bool jpeg = pictureName.size() >= 4 && pictureName.substr(pictureName.size() - 4) == ".jpg";
    image.mimeType = jpeg ? "image/jpeg" : "image/png";
    image.bufferView = impl_->addView(bytes.data(), bytes.size(), 0);
    m.images.push_back(image);

    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    sampler.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    // One sampler serves every texture, which is why each texture can refer to index 0.
    if (m.samplers.empty())
        m.samplers.push_back(sampler);

    tinygltf::Texture texture;
    texture.name = pictureName;
    texture.source = static_cast<int>(m.images.size() - 1);
    texture.sampler = 0;
    m.textures.push_back(texture);

    tinygltf::Material material;
    material.name = name;
    material.doubleSided = true;
    material.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(m.textures.size() - 1);
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    bool png = !jpeg;
    // A PNG may have transparent parts. MASK drops pixels with alpha below 0.5 and draws the rest
    // opaque, so no depth sorting is needed.
    material.alphaMode = png ? "MASK" : "OPAQUE";
    if (png)
        material.alphaCutoff = 0.5;
    // The presence of the empty object is what marks the material as unlit.
    material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object{});
    m.materials.push_back(material);
    return static_cast<int>(m.materials.size() - 1);
}

// Turns each Primitive into accessors. Normals, uvs and skinning data are written only when given,
// and each of these arrays needs one entry per position.
int GlbBuilder::addMesh(const std::string& name, const std::vector<Primitive>& primitives)
{
    auto& m = impl_->model;
    tinygltf::Mesh mesh;
    mesh.name = name;
    for (const auto& p : primitives) {
        tinygltf::Primitive prim;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        prim.material = p.material;
        // glTF requires min and max on POSITION. Starting from the opposite extremes lets the
        // first vertex set both.
        std::vector<double> lo(3, std::numeric_limits<double>::max()), hi(3, std::numeric_limits<double>::lowest());
        for (const auto& v : p.positions)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], static_cast<double>(v[k]));
                hi[k] = std::max(hi[k], static_cast<double>(v[k]));
            }
        prim.attributes["POSITION"] = impl_->addAccessor(p.positions.data(), p.positions.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                         TINYGLTF_TYPE_VEC3, sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER, lo, hi);
        if (!p.normals.empty())
            prim.attributes["NORMAL"] = impl_->addAccessor(p.normals.data(), p.normals.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                           TINYGLTF_TYPE_VEC3, sizeof(glm::vec3), TINYGLTF_TARGET_ARRAY_BUFFER);
        if (!p.uvs.empty())
            prim.attributes["TEXCOORD_0"] = impl_->addAccessor(p.uvs.data(), p.uvs.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                               TINYGLTF_TYPE_VEC2, sizeof(glm::vec2), TINYGLTF_TARGET_ARRAY_BUFFER);
        // The joints array decides whether the primitive is skinned, so weights without joints are
        // ignored. Joint numbers index the skin's joint list, not the node list.
        if (!p.joints.empty()) {
            prim.attributes["JOINTS_0"] = impl_->addAccessor(p.joints.data(), p.joints.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                             TINYGLTF_TYPE_VEC4, sizeof(glm::u16vec4), TINYGLTF_TARGET_ARRAY_BUFFER);
            prim.attributes["WEIGHTS_0"] = impl_->addAccessor(p.weights.data(), p.weights.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                              TINYGLTF_TYPE_VEC4, sizeof(glm::vec4), TINYGLTF_TARGET_ARRAY_BUFFER);
        }
        prim.indices = impl_->addAccessor(p.indices.data(), p.indices.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                          TINYGLTF_TYPE_SCALAR, sizeof(std::uint32_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        mesh.primitives.push_back(prim);
    }
    m.meshes.push_back(mesh);
    return static_cast<int>(m.meshes.size() - 1);
}

void GlbBuilder::attachMesh(int node, int mesh, int skin)
{
    auto& n = impl_->model.nodes[static_cast<std::size_t>(node)];
    n.mesh = mesh;
    n.skin = skin;
}

// inverseBinds needs one matrix per joint, in the same order as joints. glm and glTF both store
// matrices by column, so the bytes are copied unchanged.
int GlbBuilder::addSkin(const std::string& name, const std::vector<int>& joints, const std::vector<glm::mat4>& inverseBinds, int skeleton)
{
    auto& m = impl_->model;
    tinygltf::Skin skin;
    skin.name = name;
    skin.joints = joints;
    skin.skeleton = skeleton;
    skin.inverseBindMatrices = impl_->addAccessor(inverseBinds.data(), inverseBinds.size(), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                  TINYGLTF_TYPE_MAT4, sizeof(glm::mat4), 0);
    m.skins.push_back(skin);
    return static_cast<int>(m.skins.size() - 1);
}

// Every non-empty track becomes one sampler and one channel. Key times come from the frame number
// alone, so all tracks start at time 0 and a shorter one simply ends earlier.
void GlbBuilder::addAnimation(const std::string& name, const std::vector<Track>& tracks, float fps)
{
    auto& m = impl_->model;
    tinygltf::Animation anim;
    anim.name = name;
    std::size_t longest = 0;
    for (const auto& t : tracks)
        longest = std::max(longest, t.values.size());
    // Long enough for the longest track; shorter tracks use its first n entries.
    std::vector<float> times(longest);
    for (std::size_t k = 0; k < longest; ++k)
        times[k] = static_cast<float>(k) / fps;
    // Tracks of equal length share one time accessor.
    std::vector<int> timeAccessor(longest + 1, -1);
    for (const auto& t : tracks) {
        std::size_t n = t.values.size();
        if (n == 0)
            continue;
        // The slot is indexed by track length, hence longest + 1 slots. Tracks of 30, 30 and 60
        // frames at 30 fps make two time accessors, ending at 29/30 and 59/30 seconds.
        if (timeAccessor[n] < 0)
            timeAccessor[n] = impl_->addAccessor(times.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, sizeof(float), 0,
                                                 {0.0}, {static_cast<double>(times[n - 1])});
        int output = 0;
        if (t.path == Path::Rotation) {
            output = impl_->addAccessor(t.values.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, sizeof(glm::vec4), 0);
        } else {
            // Translation and scale must be stored as three floats, so w is dropped; rotations
            // keep all four in xyzw order.
            std::vector<glm::vec3> xyz;
            for (const auto& v : t.values)
                xyz.emplace_back(v.x, v.y, v.z);
            output = impl_->addAccessor(xyz.data(), n, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, sizeof(glm::vec3), 0);
        }
        tinygltf::AnimationSampler sampler;
        sampler.input = timeAccessor[n];
        sampler.output = output;
        sampler.interpolation = "LINEAR";
        anim.samplers.push_back(sampler);
        tinygltf::AnimationChannel channel;
        channel.sampler = static_cast<int>(anim.samplers.size() - 1);
        channel.target_node = t.node;
        channel.target_path = t.path == Path::Rotation ? "rotation" : t.path == Path::Translation ? "translation" : "scale";
        anim.channels.push_back(channel);
    }
    m.animations.push_back(anim);
}

std::vector<std::uint8_t> GlbBuilder::toGlb(std::size_t minSize) const
{
    tinygltf::Model copy = impl_->model;
    auto& buf = copy.buffers[0].data;
    while (buf.size() % 4 != 0)
        buf.push_back(0);
    // glTF does not allow a buffer of zero length, so a scene without binary data is written with
    // no buffer.
    if (buf.empty())
        copy.buffers.clear();
    tinygltf::TinyGLTF writer;
    std::ostringstream stream;
    writer.WriteGltfSceneToStream(&copy, stream, false, true);
    std::string text = stream.str();
    std::vector<std::uint8_t> glb(text.begin(), text.end());
    // Below 20 bytes there is no complete file header and JSON chunk header to patch, so such
    // output is returned as it is.
    if (glb.size() >= minSize || glb.size() < 20)
        return glb;
    // Grow the JSON chunk with spaces (valid JSON white space), keeping 4-byte alignment.
    std::size_t extra = (minSize - glb.size() + 3) / 4 * 4;
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, &glb[12], 4);
    // The JSON text starts at byte 20, after the 12-byte file header and the 8-byte chunk header,
    // so the spaces land at its end and push the binary chunk back. The chunk length at byte 12
    // and the file length at byte 8 must both grow to match.
    glb.insert(glb.begin() + 20 + jsonLength, extra, ' ');
    jsonLength += static_cast<std::uint32_t>(extra);
    std::memcpy(&glb[12], &jsonLength, 4);
    auto total = static_cast<std::uint32_t>(glb.size());
    std::memcpy(&glb[8], &total, 4);
    return glb;
}

}  // namespace tovira::assets
