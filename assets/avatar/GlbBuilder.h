#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovira::assets {

// Assembles one glTF 2.0 binary file: named nodes, unlit double-sided materials that
// each carry one embedded picture (named by its file name), skinned or plain meshes,
// skins and node animations. Coordinates are glTF's (right-handed, +Y up).
class GlbBuilder {
public:
    struct Primitive {
        std::vector<glm::vec3> positions;
        std::vector<glm::vec3> normals;
        std::vector<glm::vec2> uvs;
        std::vector<glm::u16vec4> joints;  // empty for a plain mesh
        std::vector<glm::vec4> weights;
        std::vector<std::uint32_t> indices;
        int material = -1;
    };
    enum class Path { Translation, Rotation, Scale };
    struct Track {
        int node = -1;
        Path path = Path::Rotation;
        std::vector<glm::vec4> values;  // one per frame; xyz for translation and scale, quaternion xyzw for rotation
    };

    GlbBuilder();
    ~GlbBuilder();
    GlbBuilder(const GlbBuilder&) = delete;
    GlbBuilder& operator=(const GlbBuilder&) = delete;

    // parent -1 makes a scene root. Children keep the order in which they were added.
    int addNode(const std::string& name, int parent, const glm::vec3& translation = glm::vec3(0.0f),
                const glm::quat& rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f), const glm::vec3& scale = glm::vec3(1.0f));
    // bytes are PNG or JPEG as the file name's suffix says.
    int addMaterial(const std::string& name, const std::string& pictureName, const std::vector<std::uint8_t>& pictureBytes);
    int addMesh(const std::string& name, const std::vector<Primitive>& primitives);
    void attachMesh(int node, int mesh, int skin = -1);
    int addSkin(const std::string& name, const std::vector<int>& joints, const std::vector<glm::mat4>& inverseBinds, int skeleton);
    // Frames are sampled at fps frames a second, frame k at time k / fps.
    void addAnimation(const std::string& name, const std::vector<Track>& tracks, float fps = 30.0f);

    // The finished file; padded with JSON white space to at least minSize bytes.
    std::vector<std::uint8_t> toGlb(std::size_t minSize = 1024) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovira::assets
