/*
 * Turns the bytes of a binary glTF 2 file into a tree of nodes with meshes, materials, skins and
 * keyframes. GlbReader::parse checks the header and the buffer views, lets tinygltf load the rest
 * with pictures left encoded, and hands the model to a Builder. The Builder makes the nodes first
 * and then the skins and animations, because those two look nodes up by their glTF index.
 * Positions, rotations, translations and bind matrices are mirrored along Z on the way in. A
 * problem found while building is thrown as a ParseFailure, which parse turns into a null result
 * and an error text.
 */
#include "runtime/scene3d/GlbReader.h"

#include "runtime/media/ImageCodec.h"
#include "runtime/scene3d/ColorLayer.h"
#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Node.h"
#include "runtime/scene3d/Shells.h"
#include "runtime/scene3d/SkinnedMesh.h"
#include "runtime/scene3d/Texture.h"
#include "runtime/scene3d/TextureLayer.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace rt {

namespace {

// Keyframe times in seconds are resampled onto this fixed grid: a key at 0.5 s falls on frame 15.
// With the limit below, a timeline may run for about 3333 seconds.
constexpr double kFramesPerSecond = 30.0;
// A longer timeline is taken for a damaged file rather than allocated.
constexpr double kMaxFrames = 100000.0;

// Carries the text from fail() up to GlbReader::parse. It does not derive from std::exception, so
// it needs a catch clause of its own there.
struct ParseFailure {
    std::string message;
};

// Being noreturn, it lets callers use an index or pointer right after the test that guards it,
// with no else branch.
[[noreturn]] void fail(std::string message)
{
    throw ParseFailure{std::move(message)};
}

// The picture bytes stay encoded: they are decoded by the engine's own codecs.
bool keepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*)
{
    if (bytes == nullptr || size <= 0)
        return false;
    image->image.assign(bytes, bytes + size);
    // The size is unknown until texture() decodes the bytes; as_is marks them as still encoded.
    image->width = -1;
    image->height = -1;
    image->as_is = true;
    return true;
}

// The 0 for other types, such as 2x2 and 3x3 matrices, equals no count a caller asks for, so
// readFloats refuses them.
int componentCount(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
    }
}

// 0 stands for a type that cannot be read here, such as double; readFloats treats it as a wrong
// element type.
int componentSize(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
    }
}

// Values are copied with memcpy because p need not be aligned for the type. The bytes are taken in
// the host's order, which agrees with glTF's on little-endian machines. A normalized unsigned
// value maps to 0..1 and a signed one to -1..1.
float readComponent(const unsigned char* p, int componentType, bool normalized)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0f : static_cast<float>(p[0]);
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        auto v = static_cast<float>(static_cast<std::int8_t>(p[0]));
        // The signed range has one more step below zero than above: -128 / 127 is about -1.008, so
        // it is raised to -1. The 16-bit case below does the same for -32768.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0f : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0f, -1.0f) : static_cast<float>(v);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        // Exact up to 2^24 only, which is why readIndices copies 32-bit indices itself.
        return static_cast<float>(v);
    }
    default: return 0.0f;
    }
}

// Holds the state of one conversion. It keeps a reference to the model, which must outlive it, and
// finds what it has made by glTF index, so that primitives naming the same material share one
// object and skins and animations reach the node that was built.
class Builder {
public:
    explicit Builder(const tinygltf::Model& model) : m_(model) {}

    std::shared_ptr<Node> build(const std::string& rootName);

private:
    // Reads an accessor as floats, `want` components per element, after checking every bound.
    std::vector<float> readFloats(int accessorIndex, int want, const char* what) const;
    std::vector<std::uint32_t> readIndices(int accessorIndex) const;
    const tinygltf::Accessor& accessor(int index, const char* what) const;

    std::shared_ptr<Node> makeNode(int index, int depth);
    std::shared_ptr<Material> material(int index);
    std::shared_ptr<Texture> texture(int index);
    // This and readAnimations need nodes_ filled for the whole scene, so build() calls them after
    // the last makeNode.
    void readSkins();
    void readAnimations();

    const tinygltf::Model& m_;
    // One slot per glTF node. A slot still null after the tree is built means that the node is not
    // part of the chosen scene.
    std::vector<std::shared_ptr<Node>> nodes_;
    // The glTF index of each node's parent, or -1 for a top node. readSkins climbs it to find a
    // skeleton's root.
    std::vector<int> parentOf_;
    std::map<int, std::shared_ptr<Material>> materials_;
    std::map<int, std::shared_ptr<Texture>> textures_;
    // Made on first need and shared by the primitives that name no material.
    std::shared_ptr<Material> defaultMaterial_;
};

// The result points into the model, so it is valid for as long as the model is.
const tinygltf::Accessor& Builder::accessor(int index, const char* what) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_.accessors.size())
        fail(std::string(what) + " refers to accessor " + std::to_string(index) + ", which does not exist");
    return m_.accessors[static_cast<std::size_t>(index)];
}

std::vector<float> Builder::readFloats(int accessorIndex, int want, const char* what) const
{
    const tinygltf::Accessor& a = accessor(accessorIndex, what);
    const int components = componentCount(a.type);
    const int size = componentSize(a.componentType);
    if (components != want || size == 0)
        fail(std::string(what) + " has the wrong element type");
    // A sparse accessor replaces some elements with values stored elsewhere. Reading just the base
    // data would give wrong numbers without a sign of it, so it is refused.
    if (a.sparse.isSparse)
        fail(std::string(what) + " uses a sparse accessor, which is not supported");
    std::vector<float> out;
    // An empty accessor may have no buffer view at all, so this return comes before the view is
    // looked up.
    if (a.count == 0)
        return out;
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= m_.bufferViews.size())
        fail(std::string(what) + " has no buffer view");
    const tinygltf::BufferView& view = m_.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m_.buffers.size())
        fail(std::string(what) + " refers to a missing buffer");
    const std::vector<unsigned char>& data = m_.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::size_t element = static_cast<std::size_t>(components) * static_cast<std::size_t>(size);
    // A stride of 0 means tightly packed: three floats per element then lie 12 bytes apart.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    // A stride below the element size would make elements overlap, and 252 is the largest glTF
    // allows. The cap on the count bounds the product below to about 12.6 billion, which fits a
    // 64-bit size_t, and also bounds the allocation.
    if (stride < element || stride > 252 || a.count > 50'000'000)
        fail(std::string(what) + " has an impossible layout");
    // The last element needs its own bytes but no padding after it. Three 12-byte elements at
    // stride 16 span 2 * 16 + 12 = 44 bytes, not 48, so data that ends right after the last
    // element is accepted.
    const std::size_t span = (a.count - 1) * stride + element;
    // Written as subtractions so that huge offsets cannot wrap around.
    if (view.byteLength > data.size() || view.byteOffset > data.size() - view.byteLength ||
        a.byteOffset > view.byteLength || span > view.byteLength - a.byteOffset)
        fail(std::string(what) + " reaches beyond the end of its buffer");
    const std::size_t start = view.byteOffset + a.byteOffset;
    out.resize(a.count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = data.data() + start + i * stride;
        for (int c = 0; c < components; ++c)
            out[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] =
                readComponent(p + c * size, a.componentType, a.normalized);
    }
    // Checked once here so that the code building positions, weights and keyframe times from these
    // floats need not meet a NaN or an infinity.
    for (float f : out)
        if (!std::isfinite(f))
            fail(std::string(what) + " holds a value that is not a finite number");
    return out;
}

// Returns the indices as the file has them, counted from the start of their own primitive. Whether
// they fit its vertex count is checked by makeNode, which also shifts them.
std::vector<std::uint32_t> Builder::readIndices(int accessorIndex) const
{
    const tinygltf::Accessor& a = accessor(accessorIndex, "a primitive's indices");
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT)
        fail("a primitive's indices are not integers");
    // Whole numbers up to 2^24 survive the float path; larger ones are read exactly here.
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
        const std::vector<float> probe = readFloats(accessorIndex, 1, "a primitive's indices");
        const tinygltf::BufferView& view = m_.bufferViews[static_cast<std::size_t>(a.bufferView)];
        const auto& data = m_.buffers[static_cast<std::size_t>(view.buffer)].data;
        const std::size_t stride = view.byteStride != 0 ? view.byteStride : 4;
        std::vector<std::uint32_t> out(probe.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            std::memcpy(&out[i], data.data() + view.byteOffset + a.byteOffset + i * stride, 4);
        return out;
    }
    // Unsigned 8-bit and 16-bit indices end at 65535, well inside the range where a float holds
    // whole numbers exactly.
    const std::vector<float> values = readFloats(accessorIndex, 1, "a primitive's indices");
    std::vector<std::uint32_t> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = static_cast<std::uint32_t>(values[i]);
    return out;
}

// Decodes a picture on first use and caches the result by texture index. Two glTF textures over
// the same image have different indices and so are decoded separately.
std::shared_ptr<Texture> Builder::texture(int index)
{
    if (auto it = textures_.find(index); it != textures_.end())
        return it->second;
    if (index < 0 || static_cast<std::size_t>(index) >= m_.textures.size())
        fail("a material refers to texture " + std::to_string(index) + ", which does not exist");
    const tinygltf::Texture& t = m_.textures[static_cast<std::size_t>(index)];
    if (t.source < 0 || static_cast<std::size_t>(t.source) >= m_.images.size())
        fail("texture " + std::to_string(index) + " has no picture");
    const tinygltf::Image& image = m_.images[static_cast<std::size_t>(t.source)];
    // The first name that is not empty wins: the image's, then the texture's, then the image's
    // URI. It names the picture in the errors below and in the Texture made.
    std::string name = !image.name.empty() ? image.name : !t.name.empty() ? t.name : image.uri;
    // The bytes were put here by keepEncoded and are still in their file format, such as PNG or
    // JPEG; without them there is nothing to decode.
    if (image.image.empty())
        fail("picture \"" + name + "\" is not embedded in the file");
    std::string why;
    auto decoded = decodeImage(image.image, &why);
    if (!decoded)
        fail("picture \"" + name + "\" cannot be decoded: " + why);
    auto made = Texture::fromImage(std::move(*decoded), std::move(name));
    // Stored only after decoding has worked, so the cache holds no entry for a failed picture.
    textures_.emplace(index, made);
    return made;
}

// Takes over the base colour and its texture, the two-sided flag and the unlit extension. The
// texture layer goes in before the colour layer, and the finished material is cached by index.
std::shared_ptr<Material> Builder::material(int index)
{
    // A primitive without a material has the index -1 and gets a plain white one.
    if (index < 0) {
        if (!defaultMaterial_) {
            defaultMaterial_ = std::make_shared<Material>("default");
            defaultMaterial_->addLayer(std::make_shared<ColorLayer>(0xFFFFFF));
        }
        return defaultMaterial_;
    }
    if (auto it = materials_.find(index); it != materials_.end())
        return it->second;
    if (static_cast<std::size_t>(index) >= m_.materials.size())
        fail("a primitive refers to material " + std::to_string(index) + ", which does not exist");
    const tinygltf::Material& source = m_.materials[static_cast<std::size_t>(index)];
    auto made = std::make_shared<Material>(source.name);
    const auto& pbr = source.pbrMetallicRoughness;
    if (pbr.baseColorTexture.index >= 0)
        made->addLayer(std::make_shared<TextureLayer>(texture(pbr.baseColorTexture.index)));
    // Starts from opaque white, so a factor with missing entries keeps 1 for them. Clamping keeps
    // each channel within the 8 bits it is packed into below.
    std::array<double, 4> factor{1, 1, 1, 1};
    for (std::size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        factor[i] = std::clamp(pbr.baseColorFactor[i], 0.0, 1.0);
    const bool white = factor[0] == 1 && factor[1] == 1 && factor[2] == 1 && factor[3] == 1;
    // A white, opaque factor changes nothing over a texture and gets no layer. Without a texture
    // the colour layer is added even when white, so that the material has at least one layer.
    if (!white || made->layers().empty()) {
        // Packs the colour as 0xRRGGBB with rounding: 0.5 * 255 = 127.5 becomes 128, so the factor
        // (1, 0.5, 0) gives 0xFF8000. Alpha is passed separately as a float.
        auto channel = [&](std::size_t i) { return static_cast<std::uint32_t>(std::lround(factor[i] * 255.0)); };
        made->addLayer(std::make_shared<ColorLayer>((channel(0) << 16) | (channel(1) << 8) | channel(2),
                                                    static_cast<float>(factor[3])));
    }
    made->setTwoSided(source.doubleSided);
    made->setLit(source.extensions.find("KHR_materials_unlit") == source.extensions.end());
    materials_.emplace(index, made);
    return made;
}

// The three flipZ functions apply the same mirroring of the Z axis to a point, a rotation and a
// matrix. They must be used together: a part left unmirrored would no longer fit the rest.
glm::vec3 flipZ(glm::vec3 v)
{
    return {v.x, v.y, -v.z};
}

glm::quat flipZ(glm::quat q)
{
    // Mirroring Z keeps the sense of a turn about Z and reverses turns about X and Y, so x and y
    // change sign while z and w stay. This equals s * R * s for the rotation matrix R.
    return glm::quat(q.w, -q.x, -q.y, q.z);
}

glm::mat4 flipZ(const glm::mat4& m)
{
    // The mirror s is its own inverse, so flipZ(a) * flipZ(b) equals flipZ(a * b). Chains of
    // mirrored matrices therefore give the mirrored result of the original chain.
    const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    return s * m * s;
}

// Builds one node and, by recursion, the subtree under it. The index must already be in range:
// build() checks the top nodes and the loop at the end checks the children. Mesh data is read
// first, then the rest transform, then the children.
std::shared_ptr<Node> Builder::makeNode(int index, int depth)
{
    // Limits the recursion, so a very deep file ends in an error rather than a stack overflow. Top
    // nodes have depth 0.
    if (depth > 256)
        fail("the node tree is deeper than 256 levels");
    const auto& source = m_.nodes[static_cast<std::size_t>(index)];
    // A filled slot means a second parent, a repeated child or a cycle. glTF nodes must form
    // trees, and parentOf_ has room for one parent per node.
    if (nodes_[static_cast<std::size_t>(index)])
        fail("node " + std::to_string(index) + " (\"" + source.name + "\") appears twice in the tree");

    std::shared_ptr<Node> node;
    if (source.mesh >= 0) {
        if (static_cast<std::size_t>(source.mesh) >= m_.meshes.size())
            fail("node \"" + source.name + "\" refers to mesh " + std::to_string(source.mesh) + ", which does not exist");
        const tinygltf::Mesh& mesh = m_.meshes[static_cast<std::size_t>(source.mesh)];
        auto geometry = std::make_shared<Geometry>();
        // The primitives of a mesh are joined into one Geometry with shared arrays; each surface
        // records its run of indices and its material.
        std::vector<Mesh::Surface> surfaces;
        const bool skinned = source.skin >= 0;
        for (const auto& primitive : mesh.primitives) {
            // A mode of -1 is an unset one, which glTF defines as triangles. Points, lines, strips
            // and fans are left out; a mesh made up of those alone ends with no positions and
            // fails below.
            if (primitive.mode != -1 && primitive.mode != TINYGLTF_MODE_TRIANGLES)
                continue;
            auto position = primitive.attributes.find("POSITION");
            if (position == primitive.attributes.end())
                fail("a primitive of mesh \"" + mesh.name + "\" has no positions");
            // The number of vertices already joined from earlier primitives. If they hold 100,
            // index 3 of this primitive becomes 103 in the shared array.
            const auto base = static_cast<std::uint32_t>(geometry->positions.size());
            const std::vector<float> p = readFloats(position->second, 3, "positions");
            const std::size_t count = p.size() / 3;
            for (std::size_t i = 0; i < count; ++i)
                geometry->positions.push_back(flipZ(glm::vec3(p[i * 3], p[i * 3 + 1], p[i * 3 + 2])));
            std::vector<float> uv;
            if (auto it = primitive.attributes.find("TEXCOORD_0"); it != primitive.attributes.end())
                uv = readFloats(it->second, 2, "texture coordinates");
            if (!uv.empty() && uv.size() / 2 != count)
                fail("mesh \"" + mesh.name + "\" has " + std::to_string(uv.size() / 2) +
                     " texture coordinates for " + std::to_string(count) + " vertices");
            // Vertices without texture coordinates get (0, 0), because a later primitive may have
            // some and uvs must stay in step with positions.
            for (std::size_t i = 0; i < count; ++i)
                geometry->uvs.push_back(uv.empty() ? glm::vec2(0.0f) : glm::vec2(uv[i * 2], uv[i * 2 + 1]));
            if (skinned) {
                std::vector<float> j;
                std::vector<float> w;
                if (auto it = primitive.attributes.find("JOINTS_0"); it != primitive.attributes.end())
                    j = readFloats(it->second, 4, "joint indices");
                if (auto it = primitive.attributes.find("WEIGHTS_0"); it != primitive.attributes.end())
                    w = readFloats(it->second, 4, "joint weights");
                // Also catches a missing attribute, whose array is empty. Each vertex needs its
                // four influences, since Geometry::skinned() compares the joint count with the
                // position count.
                if (j.size() != count * 4 || w.size() != count * 4)
                    fail("skinned mesh \"" + mesh.name + "\" lacks four joint influences per vertex");
                for (std::size_t i = 0; i < count; ++i) {
                    geometry->joints.emplace_back(j[i * 4], j[i * 4 + 1], j[i * 4 + 2], j[i * 4 + 3]);
                    geometry->weights.emplace_back(w[i * 4], w[i * 4 + 1], w[i * 4 + 2], w[i * 4 + 3]);
                }
            }
            std::vector<std::uint32_t> indices;
            if (primitive.indices >= 0) {
                indices = readIndices(primitive.indices);
            } else {
                // Without an index list the vertices are used in order, three to a triangle, so a
                // plain 0, 1, 2, ... list stands in for it.
                indices.resize(count);
                for (std::size_t i = 0; i < count; ++i)
                    indices[i] = static_cast<std::uint32_t>(i);
            }
            if (indices.size() % 3 != 0)
                fail("mesh \"" + mesh.name + "\" has a partial triangle");
            const auto first = static_cast<std::uint32_t>(geometry->indices.size());
            // Mirroring the world and turning the camera to look along +Z keeps every
            // triangle's turn on screen, so the index order stays as it is.
            for (std::uint32_t vertex : indices) {
                // The test is against this primitive's own vertices, before the shift by base;
                // afterwards a bad index could land on a vertex of another primitive unnoticed.
                if (vertex >= count)
                    fail("mesh \"" + mesh.name + "\" has an index beyond its " + std::to_string(count) +
                         " vertices");
                geometry->indices.push_back(base + vertex);
            }
            surfaces.push_back(Mesh::Surface{first, static_cast<std::uint32_t>(indices.size()),
                                             material(primitive.material)});
        }
        if (geometry->positions.empty())
            fail("mesh \"" + mesh.name + "\" has no triangles");
        // Runs after the last primitive, since a shell may have triangles in several surfaces, and
        // before geometry and surfaces are moved into the node.
        findClosedShells(*geometry, surfaces);
        if (skinned)
            node = std::make_shared<SkinnedMesh>(source.name, std::move(geometry), std::move(surfaces));
        else
            node = std::make_shared<Mesh>(source.name, std::move(geometry), std::move(surfaces));
    } else {
        node = std::make_shared<Node>(source.name);
    }

    glm::vec3 t(0.0f);
    glm::quat r(1.0f, 0.0f, 0.0f, 0.0f);
    glm::vec3 s(1.0f);
    // A matrix takes precedence over separate translation, rotation and scale. glTF and glm both
    // store matrices column by column, so the 16 numbers are copied in order.
    if (source.matrix.size() == 16) {
        glm::mat4 m;
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = static_cast<float>(source.matrix[static_cast<std::size_t>(i)]);
        glm::vec3 skew;
        glm::vec4 perspective;
        // Splits the matrix because setRest takes the three parts separately. Skew and perspective
        // are dropped, so a sheared matrix keeps just its translation, rotation and scale.
        if (!glm::decompose(m, s, r, t, skew, perspective))
            fail("node \"" + source.name + "\" has a matrix that is not a transform");
    } else {
        if (source.translation.size() == 3)
            t = glm::vec3(source.translation[0], source.translation[1], source.translation[2]);
        // glTF stores a rotation as x, y, z, w, while the glm constructor takes w first, hence
        // entry 3 before 0, 1 and 2.
        if (source.rotation.size() == 4)
            r = glm::normalize(glm::quat(static_cast<float>(source.rotation[3]), static_cast<float>(source.rotation[0]),
                                         static_cast<float>(source.rotation[1]), static_cast<float>(source.rotation[2])));
        if (source.scale.size() == 3)
            s = glm::vec3(source.scale[0], source.scale[1], source.scale[2]);
    }
    // One test for ten numbers: a NaN or an infinity in any of them makes the sum non-finite too,
    // even when opposite infinities meet, as that gives NaN.
    if (!std::isfinite(t.x + t.y + t.z + r.x + r.y + r.z + r.w + s.x + s.y + s.z))
        fail("node \"" + source.name + "\" has a transform that is not finite");
    // Scale is not mirrored, because scaling along the axes gives the same result before or after
    // a flip of Z.
    node->setRest(flipZ(t), flipZ(r), s);
    // The slot is filled before the children are visited. A child list that leads back to this
    // node then meets a filled slot and fails instead of recursing on.
    nodes_[static_cast<std::size_t>(index)] = node;

    for (int child : source.children) {
        if (child < 0 || static_cast<std::size_t>(child) >= m_.nodes.size())
            fail("node \"" + source.name + "\" has child " + std::to_string(child) + ", which does not exist");
        parentOf_[static_cast<std::size_t>(child)] = index;
        node->addChild(makeNode(child, depth + 1));
    }
    return node;
}

// Gives each skinned mesh in the scene its joints, bind matrices and skeleton root. It is a
// separate pass because a joint may lie anywhere in the tree, also in a part built after the mesh.
void Builder::readSkins()
{
    for (std::size_t n = 0; n < m_.nodes.size(); ++n) {
        const auto& source = m_.nodes[n];
        if (source.skin < 0 || !nodes_[n])
            continue;
        if (static_cast<std::size_t>(source.skin) >= m_.skins.size())
            fail("node \"" + source.name + "\" refers to skin " + std::to_string(source.skin) + ", which does not exist");
        // makeNode builds a SkinnedMesh when a node has both a mesh and a skin. This test is what
        // makes the static_cast further down valid.
        if (nodes_[n]->kind() != NodeKind::SkinnedMesh)
            fail("node \"" + source.name + "\" has a skin but no mesh");
        const tinygltf::Skin& skin = m_.skins[static_cast<std::size_t>(source.skin)];
        if (skin.joints.size() > static_cast<std::size_t>(SkinnedMesh::kMaxJoints))
            fail("skin \"" + skin.name + "\" has " + std::to_string(skin.joints.size()) + " joints; at most " +
                 std::to_string(SkinnedMesh::kMaxJoints) + " are supported");
        // Held weakly, because a joint can be an ancestor of the mesh, and an owning reference
        // back up the tree would form a cycle.
        std::vector<std::weak_ptr<Node>> joints;
        for (int j : skin.joints) {
            if (j < 0 || static_cast<std::size_t>(j) >= nodes_.size() || !nodes_[static_cast<std::size_t>(j)])
                fail("skin \"" + skin.name + "\" names a joint that is not in the scene");
            joints.push_back(nodes_[static_cast<std::size_t>(j)]);
        }
        // Identity is what glTF prescribes for a skin that gives no inverse bind matrices.
        std::vector<glm::mat4> binds(joints.size(), glm::mat4(1.0f));
        if (skin.inverseBindMatrices >= 0) {
            const std::vector<float> values = readFloats(skin.inverseBindMatrices, 16, "inverse bind matrices");
            if (values.size() != joints.size() * 16)
                fail("skin \"" + skin.name + "\" has " + std::to_string(values.size() / 16) +
                     " inverse bind matrices for " + std::to_string(joints.size()) + " joints");
            // Mirrored like the nodes, so that a joint's transform times its bind matrix gives the
            // mirrored form of the product in the file.
            for (std::size_t i = 0; i < binds.size(); ++i)
                binds[i] = flipZ(glm::make_mat4(values.data() + i * 16));
        }
        auto& mesh = static_cast<SkinnedMesh&>(*nodes_[n]);
        // Possible only now, as makeNode does not look at the skin's size. With 20 joints the
        // valid indices are 0 to 19; with none, a vertex index of any value fails.
        for (const glm::vec4& j : mesh.geometry()->joints)
            for (int c = 0; c < 4; ++c)
                if (j[c] < 0 || j[c] >= static_cast<float>(joints.size()))
                    fail("skinned mesh \"" + source.name + "\" uses joint " + std::to_string(static_cast<int>(j[c])) +
                         " of a skin with " + std::to_string(joints.size()) + " joints");
        int skeleton = skin.skeleton;
        if (skeleton < 0 || static_cast<std::size_t>(skeleton) >= nodes_.size() ||
            !nodes_[static_cast<std::size_t>(skeleton)]) {
            // If the skin names no usable skeleton node, climb from its first joint, or from the
            // mesh itself if it has no joints, to a top node of the file. With joint 7 under node
            // 4 under node 0 the result is 0. The climb ends because makeNode has ruled out
            // cycles.
            skeleton = skin.joints.empty() ? static_cast<int>(n) : skin.joints.front();
            while (parentOf_[static_cast<std::size_t>(skeleton)] >= 0)
                skeleton = parentOf_[static_cast<std::size_t>(skeleton)];
        }
        mesh.setSkin(std::move(joints), std::move(binds), nodes_[static_cast<std::size_t>(skeleton)]);
    }
}

// Value of one channel at time t, in seconds. Needs at least one key, sorted times and a full
// value array, which readAnimations has checked. Outside the keys the first or last value holds.
// Rotations go in and come out as x, y, z, w; for a width of 3 the fourth number stays 0.
glm::vec4 sampleAt(const std::vector<float>& times, const std::vector<float>& values, int width, bool step,
                   bool cubic, double t, bool rotation)
{
    const std::size_t keys = times.size();
    auto value = [&](std::size_t k) {
        // A cubic spline key holds in-tangent, value, out-tangent: take the value.
        const std::size_t at = cubic ? (k * 3 + 1) : k;
        glm::vec4 v(0.0f);
        for (int c = 0; c < width; ++c)
            v[c] = values[at * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)];
        return v;
    };
    if (t <= times.front())
        return value(0);
    if (t >= times.back())
        return value(keys - 1);
    // Finds the first key later than t. With times 0, 0.5 and 1 and t = 0.75, upper is 2, lower is
    // 1 and the blend below is 0.5. When several keys share a time, the last of them becomes
    // lower. Since t lies past the first key, upper is at least 1.
    const auto upper = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), static_cast<float>(t)) -
                                                times.begin());
    // t is compared as a float: at the last key it may round onto it.
    if (upper >= keys)
        return value(keys - 1);
    const std::size_t lower = upper - 1;
    // A step channel holds its value until the next key is reached.
    if (step)
        return value(lower);
    const double span = times[upper] - times[lower];
    const float a = span > 0 ? static_cast<float>((t - times[lower]) / span) : 0.0f;
    const glm::vec4 v0 = value(lower);
    const glm::vec4 v1 = value(upper);
    if (rotation) {
        // Spherical blending turns at an even rate, which a straight mix of the four numbers would
        // not. glm::slerp also takes the shorter way round when the two quaternions have opposite
        // signs.
        const glm::quat q = glm::slerp(glm::quat(v0.w, v0.x, v0.y, v0.z), glm::quat(v1.w, v1.x, v1.y, v1.z), a);
        return {q.x, q.y, q.z, q.w};
    }
    return v0 + (v1 - v0) * a;
}

// Works in two passes: the first checks the channels and groups them by target node across all
// animations, the second samples each group into one list of frames. Animations thus share a
// single timeline starting at 0, and where two channels drive the same part of a node, the later
// one overwrites the earlier.
void Builder::readAnimations()
{
    struct Channel {
        std::string path;
        std::vector<float> times;
        std::vector<float> values;
        bool step = false;
        bool cubic = false;
    };
    std::map<int, std::vector<Channel>> byNode;
    for (const auto& animation : m_.animations) {
        for (const auto& channel : animation.channels) {
            const std::string& path = channel.target_path;
            // Other paths, such as morph target weights, are skipped without an error.
            if (path != "translation" && path != "rotation" && path != "scale")
                continue;
            if (channel.target_node < 0 || static_cast<std::size_t>(channel.target_node) >= nodes_.size())
                fail("animation \"" + animation.name + "\" targets a node that does not exist");
            if (!nodes_[static_cast<std::size_t>(channel.target_node)])
                continue;  // a node outside the scene
            if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= animation.samplers.size())
                fail("animation \"" + animation.name + "\" has a channel without a sampler");
            const auto& sampler = animation.samplers[static_cast<std::size_t>(channel.sampler)];
            Channel c;
            c.path = path;
            c.times = readFloats(sampler.input, 1, "keyframe times");
            const int width = path == "rotation" ? 4 : 3;
            c.values = readFloats(sampler.output, width, "keyframe values");
            c.step = sampler.interpolation == "STEP";
            c.cubic = sampler.interpolation == "CUBICSPLINE";
            // A channel without keys is dropped here, so the uses of times.front() and
            // times.back() further on have an element to read.
            if (c.times.empty())
                continue;
            if (!std::is_sorted(c.times.begin(), c.times.end()))
                fail("animation \"" + animation.name + "\" has keyframe times out of order");
            // A cubic key has three entries, so 10 cubic translation keys need 10 * 3 * 3 = 90
            // floats, against 30 for the other kinds.
            if (c.values.size() != c.times.size() * static_cast<std::size_t>(width) * (c.cubic ? 3u : 1u))
                fail("animation \"" + animation.name + "\" has " + std::to_string(c.values.size() / width) +
                     " values for " + std::to_string(c.times.size()) + " keyframe times");
            // A last time of 0 or more gives at least one frame below, and the upper limit keeps
            // the conversion to int and the frame list within bounds.
            if (c.times.back() < 0 || c.times.back() * kFramesPerSecond > kMaxFrames)
                fail("animation \"" + animation.name + "\" is longer than " +
                     std::to_string(static_cast<int>(kMaxFrames)) + " frames");
            byNode[channel.target_node].push_back(std::move(c));
        }
    }
    for (auto& [index, channels] : byNode) {
        int frames = 0;
        // The longest channel sets the length, and frame 0 adds one: a last key at 2.0 s is frame
        // 60, which makes 61 frames. Shorter channels hold their last value to the end, as
        // sampleAt does past the last key.
        for (const Channel& c : channels)
            frames = std::max(frames, static_cast<int>(std::lround(c.times.back() * kFramesPerSecond)) + 1);
        std::vector<Keyframe> keys(static_cast<std::size_t>(frames));
        for (const Channel& c : channels) {
            const bool rotation = c.path == "rotation";
            const int width = rotation ? 4 : 3;
            for (int f = 0; f < frames; ++f) {
                const glm::vec4 v = sampleAt(c.times, c.values, width, c.step, c.cubic, f / kFramesPerSecond, rotation);
                Keyframe& key = keys[static_cast<std::size_t>(f)];
                if (c.path == "translation") {
                    // Keys get the same mirroring as the rest pose in makeNode; scale again needs
                    // none. The has flags mark the parts that a channel really supplies.
                    key.translation = flipZ(glm::vec3(v));
                    key.hasTranslation = true;
                } else if (rotation) {
                    glm::quat q(v.w, v.x, v.y, v.z);
                    // The values come from the file as they are and need not have unit length. One
                    // of zero length has no direction to keep and becomes no rotation.
                    const float len = glm::length(q);
                    key.rotation = flipZ(len > 0 ? q / len : glm::quat(1, 0, 0, 0));
                    key.hasRotation = true;
                } else {
                    key.scale = glm::vec3(v);
                    key.hasScale = true;
                }
            }
        }
        nodes_[static_cast<std::size_t>(index)]->setKeyframes(std::move(keys));
    }
}

// Picks the top nodes, builds their trees, and then adds skins and animations, in that order.
std::shared_ptr<Node> Builder::build(const std::string& rootName)
{
    nodes_.assign(m_.nodes.size(), nullptr);
    parentOf_.assign(m_.nodes.size(), -1);
    std::vector<int> roots;
    if (!m_.scenes.empty()) {
        // An absent or out-of-range default scene falls back to the first one.
        const int scene = m_.defaultScene >= 0 && static_cast<std::size_t>(m_.defaultScene) < m_.scenes.size()
                              ? m_.defaultScene
                              : 0;
        roots = m_.scenes[static_cast<std::size_t>(scene)].nodes;
    } else {
        // Without a scene list, the nodes that are nobody's child are the top nodes. Child indices
        // out of range are passed over here; makeNode reports them when it reaches the parent.
        std::vector<bool> isChild(m_.nodes.size(), false);
        for (const auto& n : m_.nodes)
            for (int c : n.children)
                if (c >= 0 && static_cast<std::size_t>(c) < isChild.size())
                    isChild[static_cast<std::size_t>(c)] = true;
        for (std::size_t i = 0; i < m_.nodes.size(); ++i)
            if (!isChild[i])
                roots.push_back(static_cast<int>(i));
    }
    // makeNode indexes its arrays without a range test of its own, so the top nodes are checked
    // before the first call.
    for (int index : roots)
        if (index < 0 || static_cast<std::size_t>(index) >= m_.nodes.size())
            fail("the scene names node " + std::to_string(index) + ", which does not exist");
    // A file with one top node gives that node as the root, so the root's
    // direct children are the file's parts; several top nodes get a new root.
    std::shared_ptr<Node> root;
    if (roots.size() == 1) {
        root = makeNode(roots.front(), 0);
        // The caller's name replaces the one from the file; the node keeps its own transform, mesh
        // and children.
        root->setName(rootName);
    } else {
        // Also taken when there are no top nodes, which gives an empty root rather than an error.
        root = Node::create(rootName);
        for (int index : roots)
            root->addChild(makeNode(index, 0));
    }
    root->setModelRoot(true);
    readSkins();
    readAnimations();
    return root;
}

// A JSON number that is a whole, non-negative count of bytes or an index.
std::optional<std::uint64_t> wholeNumber(const nlohmann::json& value)
{
    // The JSON library stores a non-negative integer as unsigned, so -1, 4.5 and even 4.0 are
    // refused, as are strings.
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    return std::nullopt;
}

// The glTF library hands an image's buffer view to the picture loader before any
// check of the view against its buffer, so every view is checked here, on the file's
// own JSON, before the library sees the file. Returns what is wrong, or nothing.
std::optional<std::string> checkBufferViews(std::span<const std::uint8_t> bytes)
{
    // A 12-byte file header is followed by the first chunk: its length at byte 12, its type at 16
    // and its content from 20. The caller must have made sure of at least 20 bytes, or the
    // subtraction below would wrap.
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, bytes.data() + 12, 4);
    if (jsonLength > bytes.size() - 20 || std::memcmp(bytes.data() + 16, "JSON", 4) != 0)
        return "unreadable: the file has no whole JSON chunk";
    const auto* text = reinterpret_cast<const char*>(bytes.data() + 20);
    // The last argument turns exceptions off. Text that does not parse gives a discarded value,
    // which is not an object and so fails the next test.
    const nlohmann::json doc = nlohmann::json::parse(text, text + jsonLength, nullptr, false);
    if (!doc.is_object())
        return "unreadable: the JSON chunk is not a JSON object";
    const auto member = [](const nlohmann::json& object, const char* name) -> const nlohmann::json* {
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    const nlohmann::json* views = member(doc, "bufferViews");
    if (!views)
        return std::nullopt;
    const nlohmann::json* buffers = member(doc, "buffers");
    // A missing buffer list passes here, but then the first view fails in the loop, as there is no
    // buffer it could refer to.
    if (!views->is_array() || (buffers && !buffers->is_array()))
        return "unreadable: buffers or buffer views are not lists";
    for (std::size_t i = 0; i < views->size(); ++i) {
        const nlohmann::json& view = (*views)[i];
        const std::string which = "buffer view " + std::to_string(i);
        if (!view.is_object())
            return which + " is not an object";
        const nlohmann::json* bufferIndex = member(view, "buffer");
        const auto index = bufferIndex ? wholeNumber(*bufferIndex) : std::nullopt;
        if (!index || !buffers || *index >= buffers->size())
            return which + " refers to a buffer that does not exist";
        const nlohmann::json& buffer = (*buffers)[static_cast<std::size_t>(*index)];
        const nlohmann::json* bufferLength = buffer.is_object() ? member(buffer, "byteLength") : nullptr;
        const auto size = bufferLength ? wholeNumber(*bufferLength) : std::nullopt;
        const nlohmann::json* offsetValue = member(view, "byteOffset");
        const nlohmann::json* lengthValue = member(view, "byteLength");
        // glTF lets a view leave out its offset, meaning 0, but not its length. An offset that is
        // present but not a whole number stays empty and is refused below.
        const auto offset = offsetValue ? wholeNumber(*offsetValue) : std::optional<std::uint64_t>(0);
        const auto length = lengthValue ? wholeNumber(*lengthValue) : std::nullopt;
        if (!size || !offset || !length)
            return which + " or its buffer has no valid byte length or offset";
        // Written as subtractions so that huge values cannot wrap around.
        if (*offset > *size || *length > *size - *offset)
            return which + " lies outside its buffer (" + std::to_string(*offset) + " + " + std::to_string(*length) +
                   " bytes of " + std::to_string(*size) + ")";
    }
    return std::nullopt;
}

}  // namespace

// Returns the root of the new tree, or null with the reason in error. The tests run from cheap to
// costly, and each later one relies on the earlier: the fixed reads need 20 bytes, and the library
// must not see the file before its buffer views are checked.
std::shared_ptr<Node> GlbReader::parse(std::span<const std::uint8_t> bytes, const std::string& rootName,
                                       std::string* error) const
{
    // The caller may pass no error string. The model's name goes in front, so the text makes sense
    // on its own.
    auto failWith = [&](std::string message) -> std::shared_ptr<Node> {
        if (error)
            *error = "model \"" + rootName + "\": " + message;
        return nullptr;
    };
    // 20 bytes are the file header of 12 and the first chunk's header of 8, the least that the
    // reads here and in checkBufferViews touch.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        return failWith("not a glTF binary file (wrong key or damaged head?)");
    std::uint32_t version = 0;
    std::uint32_t length = 0;
    std::memcpy(&version, bytes.data() + 4, 4);
    std::memcpy(&length, bytes.data() + 8, 4);
    if (version != 2)
        return failWith("glTF binary version " + std::to_string(version) + ", expected 2");
    // Just a file shorter than its header says is refused; extra bytes at the end are let through.
    if (length > bytes.size())
        return failWith("truncated: the header says " + std::to_string(length) + " bytes, the file has " +
                        std::to_string(bytes.size()));
    // The library takes the size as an unsigned int, so a larger one would be cut short by the
    // cast below.
    if (bytes.size() > 0xFFFFFFFFu)
        return failWith("larger than 4 GiB");

    if (auto wrong = checkBufferViews(bytes))
        return failWith(*wrong);

    tinygltf::TinyGLTF loader;
    // Must be set before loading, or the library would use its own picture loader instead of
    // leaving the bytes for texture().
    loader.SetImageLoader(&keepEncoded, nullptr);
    tinygltf::Model model;
    std::string err;
    std::string warn;
    bool ok = false;
    try {
        ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "",
                                         tinygltf::REQUIRE_VERSION);
    } catch (const std::exception& e) {
        return failWith(std::string("unreadable: ") + e.what());
    }
    if (!ok)
        return failWith("unreadable: " + (err.empty() ? std::string("the glTF library gave no reason") : err));
    // The second handler covers what is not thrown by fail(), such as running out of memory. In
    // both cases the partly built tree is released.
    try {
        return Builder(model).build(rootName);
    } catch (const ParseFailure& f) {
        return failWith(f.message);
    } catch (const std::exception& e) {
        return failWith(std::string("unreadable: ") + e.what());
    }
}

}  // namespace rt
