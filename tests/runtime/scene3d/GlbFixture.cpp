/*
 * Assembles a glTF model in memory and writes it out as one binary file. The add methods for nodes
 * and materials return indices, which later calls take to link nodes, meshes, skins and tracks, so
 * a thing must be added before it is referred to. Geometry, pictures, bind matrices and animation
 * keys all end up in buffer 0, reached through views and accessors. The final step works on a copy
 * of the model, so a fixture can be written, extended and written again.
 */
#include "GlbFixture.h"

#include "runtime/media/ImageCodec.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace rt::test {

struct GlbFixture::Impl {
    tinygltf::Model model;
    // Relies on the constructor having created buffer 0.
    std::vector<unsigned char>& data() { return model.buffers[0].data; }

    // Appends raw bytes to the buffer and returns the index of the view that covers them. The
    // padding comes first, so the view starts on a multiple of four, as float accessors need:
    // after 6 bytes of data, two zeros are added and the next view starts at 8.
    int addView(const void* bytes, std::size_t size)
    {
        while (data().size() % 4 != 0)
            data().push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = data().size();
        view.byteLength = size;
        const auto* p = static_cast<const unsigned char*>(bytes);
        data().insert(data().end(), p, p + size);
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size() - 1);
    }

    // Here `count` is the number of elements, not of scalars: twelve floats read as VEC3 make a
    // count of 4. The accessor starts at the beginning of a view of its own.
    template <class T>
    int addAccessor(const std::vector<T>& values, int type, int componentType, std::size_t count)
    {
        tinygltf::Accessor a;
        a.bufferView = addView(values.data(), values.size() * sizeof(T));
        a.type = type;
        a.componentType = componentType;
        a.count = count;
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size() - 1);
    }

    tinygltf::Primitive addPrimitive(const std::vector<float>& positions, const std::vector<float>& uvs,
                                     const std::vector<std::uint16_t>& indices, bool skinned, int material)
    {
        const std::size_t count = positions.size() / 3;
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        primitive.attributes["POSITION"] = addAccessor(positions, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, count);
        // The limits start inside out, so the first position replaces them; i % 3 picks the axis.
        // glTF requires these limits on POSITION accessors.
        std::vector<double> low(3, 1e30);
        std::vector<double> high(3, -1e30);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            low[i % 3] = std::min(low[i % 3], static_cast<double>(positions[i]));
            high[i % 3] = std::max(high[i % 3], static_cast<double>(positions[i]));
        }
        // This must come before the next addAccessor call, since back() has to be the position
        // accessor still.
        model.accessors.back().minValues = low;
        model.accessors.back().maxValues = high;
        primitive.attributes["TEXCOORD_0"] = addAccessor(uvs, TINYGLTF_TYPE_VEC2, TINYGLTF_COMPONENT_TYPE_FLOAT, count);
        primitive.indices = addAccessor(indices, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                        indices.size());
        if (skinned) {
            // Each vertex names joint 0 four times and gives the whole weight to its first slot,
            // so the weights add up to one.
            const std::vector<std::uint8_t> joints(count * 4, 0);
            std::vector<float> weights(count * 4, 0.0f);
            for (std::size_t i = 0; i < count; ++i)
                weights[i * 4] = 1.0f;
            primitive.attributes["JOINTS_0"] =
                addAccessor(joints, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, count);
            primitive.attributes["WEIGHTS_0"] = addAccessor(weights, TINYGLTF_TYPE_VEC4, TINYGLTF_COMPONENT_TYPE_FLOAT, count);
        }
        primitive.material = material;
        return primitive;
    }

    // The mesh takes its node's name. A second call for the same node points it at the newer mesh.
    void attachMesh(int node, std::vector<tinygltf::Primitive> primitives)
    {
        tinygltf::Mesh mesh;
        mesh.name = model.nodes[static_cast<std::size_t>(node)].name;
        mesh.primitives = std::move(primitives);
        model.meshes.push_back(mesh);
        model.nodes[static_cast<std::size_t>(node)].mesh = static_cast<int>(model.meshes.size() - 1);
    }
};

// Buffer 0, scene 0 and animation 0 are created up front because the other methods index them
// without checking.
GlbFixture::GlbFixture() : impl_(std::make_unique<Impl>())
{
    impl_->model.buffers.emplace_back();
    impl_->model.scenes.emplace_back();
    impl_->model.defaultScene = 0;
    impl_->model.asset.version = "2.0";
    impl_->model.animations.emplace_back();
    impl_->model.animations[0].name = "motion";
}

// Defined here, where Impl is complete, since unique_ptr needs the full type to delete it.
GlbFixture::~GlbFixture() = default;

// A negative parent makes the node a top node of the scene. Otherwise the parent must be an index
// returned earlier; it is used unchecked. Children keep the order in which they are added.
int GlbFixture::addNode(const std::string& name, int parent, glm::vec3 t)
{
    tinygltf::Node node;
    node.name = name;
    node.translation = {t.x, t.y, t.z};
    impl_->model.nodes.push_back(node);
    const int index = static_cast<int>(impl_->model.nodes.size() - 1);
    if (parent < 0)
        impl_->model.scenes[0].nodes.push_back(index);
    else
        impl_->model.nodes[static_cast<std::size_t>(parent)].children.push_back(index);
    return index;
}

// Links material to texture to image to buffer view, one new entry of each per call, so two
// materials never share a picture here.
int GlbFixture::addMaterial(const std::string& name, const std::string& pictureName,
                            const std::vector<std::uint8_t>& bytes)
{
    tinygltf::Image image;
    image.name = pictureName;
    // Only the suffix ".jpg" gives JPEG; every other name is declared as PNG, whatever the bytes
    // are.
    image.mimeType = pictureName.ends_with(".jpg") ? "image/jpeg" : "image/png";
    image.bufferView = impl_->addView(bytes.data(), bytes.size());
    impl_->model.images.push_back(image);
    tinygltf::Texture texture;
    texture.source = static_cast<int>(impl_->model.images.size() - 1);
    impl_->model.textures.push_back(texture);
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(impl_->model.textures.size() - 1);
    material.doubleSided = true;
    impl_->model.materials.push_back(material);
    return static_cast<int>(impl_->model.materials.size() - 1);
}

int GlbFixture::addColorMaterial(const std::string& name, glm::vec4 color)
{
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.baseColorFactor = {color.r, color.g, color.b, color.a};
    // The extension has no settings: an empty object under this name is what marks the material as
    // unlit.
    material.extensions["KHR_materials_unlit"] = tinygltf::Value(tinygltf::Value::Object{});
    impl_->model.materials.push_back(material);
    return static_cast<int>(impl_->model.materials.size() - 1);
}

void GlbFixture::attachQuad(int node, const std::vector<int>& materials, float size, bool skinned)
{
    const float h = size / 2;
    // The corners run top left, bottom left, bottom right, top right. The texture coordinates
    // follow the same order with v = 0 at the top, as glTF has it, so the picture stands upright.
    const std::vector<float> positions = {-h, h, 0, -h, -h, 0, h, -h, 0, h, h, 0};
    const std::vector<float> uvs = {0, 0, 0, 1, 1, 1, 1, 0};
    // Counter-clockwise seen from +Z.
    const std::vector<std::uint16_t> indices = {0, 1, 2, 0, 2, 3};
    std::vector<tinygltf::Primitive> primitives;
    // The primitives for several materials repeat the same four corners and so lie exactly on top
    // of each other.
    for (int m : materials)
        primitives.push_back(impl_->addPrimitive(positions, uvs, indices, skinned, m));
    impl_->attachMesh(node, std::move(primitives));
}

void GlbFixture::attachBox(int node, const std::vector<int>& materials, float size, BoxWinding winding, bool skinned)
{
    // Each face: its outward normal's axes u and v (u x v = normal).
    const glm::vec3 axes[6][2] = {{{0, 1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}},
                                  {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}}};
    const float h = size / 2;
    std::vector<float> positions[2];
    std::vector<float> uvs[2];
    std::vector<std::uint16_t> indices[2];
    for (int f = 0; f < 6; ++f) {
        // Face 5 has u = +X and v = +Y, so its normal is +Z; with a second material it goes into a
        // part of its own.
        const int part = f == 5 && materials.size() > 1 ? 1 : 0;
        const glm::vec3 u = axes[f][0];
        const glm::vec3 v = axes[f][1];
        // The cross product of the axes is the unit normal, so this is the middle of the face. For
        // face 0, Y x Z = X puts it at (h, 0, 0).
        const glm::vec3 centre = glm::cross(u, v) * h;
        // Indices count within one part, so the base is the number of vertices that part already
        // holds: 4 for face 1, but 0 for face 5 when it is split off.
        const auto base = static_cast<std::uint16_t>(positions[part].size() / 3);
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            const glm::vec3 p = centre + u * (c.x * h) + v * (c.y * h);
            positions[part].insert(positions[part].end(), {p.x, p.y, p.z});
            // Maps the corner's -1..1 to 0..1 and turns v over: (-1, -1) gives (0, 1) and (1, 1)
            // gives (1, 0).
            uvs[part].insert(uvs[part].end(), {(c.x + 1) / 2, (1 - c.y) / 2});
        }
        const std::uint16_t b = base;
        // The corners turn from u towards v, which is counter-clockwise seen from outside.
        // Swapping the last two indices of each triangle turns the faces inward without moving a
        // vertex.
        if (winding == BoxWinding::Outward)
            indices[part].insert(indices[part].end(), {b, std::uint16_t(b + 1), std::uint16_t(b + 2), b,
                                                       std::uint16_t(b + 2), std::uint16_t(b + 3)});
        else
            indices[part].insert(indices[part].end(), {b, std::uint16_t(b + 2), std::uint16_t(b + 1), b,
                                                       std::uint16_t(b + 3), std::uint16_t(b + 2)});
    }
    std::vector<tinygltf::Primitive> primitives;
    // With one material the second part is empty and is not written. Materials after the second
    // are ignored.
    for (std::size_t part = 0; part < materials.size() && part < 2; ++part)
        primitives.push_back(
            impl_->addPrimitive(positions[part], uvs[part], indices[part], skinned, materials[part]));
    impl_->attachMesh(node, std::move(primitives));
}

void GlbFixture::attachSkin(int meshNode, const std::vector<int>& joints)
{
    tinygltf::Skin skin;
    skin.name = "skin";
    skin.joints = joints;
    std::vector<float> binds;
    // Every fifth of the sixteen values, 0, 5, 10 and 15, lies on the diagonal, which gives an
    // identity matrix in row or column order alike. The vertices' joint numbers are positions in
    // `joints`, not node indices.
    for (std::size_t j = 0; j < joints.size(); ++j)
        for (int i = 0; i < 16; ++i)
            binds.push_back(i % 5 == 0 ? 1.0f : 0.0f);
    skin.inverseBindMatrices =
        impl_->addAccessor(binds, TINYGLTF_TYPE_MAT4, TINYGLTF_COMPONENT_TYPE_FLOAT, joints.size());
    impl_->model.skins.push_back(skin);
    impl_->model.nodes[static_cast<std::size_t>(meshNode)].skin = static_cast<int>(impl_->model.skins.size() - 1);
}

// Needs at least one frame, because the first and last times are read below. Frame 4 gets the time
// 4 / 30, about 0.133 seconds. Tracks for different nodes become channels of the one animation.
void GlbFixture::addTranslationTrack(int node, const std::vector<glm::vec3>& perFrame)
{
    std::vector<float> times;
    std::vector<float> values;
    for (std::size_t f = 0; f < perFrame.size(); ++f) {
        times.push_back(static_cast<float>(f) / 30.0f);
        values.insert(values.end(), {perFrame[f].x, perFrame[f].y, perFrame[f].z});
    }
    tinygltf::AnimationSampler sampler;
    sampler.input = impl_->addAccessor(times, TINYGLTF_TYPE_SCALAR, TINYGLTF_COMPONENT_TYPE_FLOAT, times.size());
    // Set before the values are added, while back() is still the time accessor; glTF requires the
    // limits on animation inputs.
    impl_->model.accessors.back().minValues = {times.front()};
    impl_->model.accessors.back().maxValues = {times.back()};
    sampler.output = impl_->addAccessor(values, TINYGLTF_TYPE_VEC3, TINYGLTF_COMPONENT_TYPE_FLOAT, perFrame.size());
    sampler.interpolation = "LINEAR";
    auto& animation = impl_->model.animations[0];
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = static_cast<int>(animation.samplers.size() - 1);
    channel.target_node = node;
    channel.target_path = "translation";
    animation.channels.push_back(channel);
}

std::vector<std::uint8_t> GlbFixture::bytes() const
{
    tinygltf::Model model = impl_->model;
    // glTF does not allow an animation without channels or a buffer of no bytes, so what the
    // constructor made is dropped if it was never filled.
    if (model.animations[0].channels.empty())
        model.animations.clear();
    model.buffers[0].uri.clear();
    if (model.buffers[0].data.empty())
        model.buffers.clear();
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The last two arguments turn pretty printing off and binary output on.
    writer.WriteGltfSceneToStream(&model, out, false, true);
    const std::string s = out.str();
    return {s.begin(), s.end()};
}

// Red is in the highest byte and alpha in the lowest: 0xFFFFFF80 is white with an alpha of 128.
std::vector<std::uint8_t> solidPng(int w, int h, std::uint32_t rgba)
{
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(rgba >> 24);
            p[1] = static_cast<std::uint8_t>(rgba >> 16);
            p[2] = static_cast<std::uint8_t>(rgba >> 8);
            p[3] = static_cast<std::uint8_t>(rgba);
        }
    return encodePng(image).value();
}

}  // namespace rt::test
