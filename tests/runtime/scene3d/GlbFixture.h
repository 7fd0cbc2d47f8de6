#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt::test {

// Writes small glTF binary files for the tests (right-handed glTF axes).
class GlbFixture {
public:
    GlbFixture();
    ~GlbFixture();

    int addNode(const std::string& name, int parent, glm::vec3 translation = glm::vec3(0.0f));
    // A picture named by its file name; its bytes are encoded as the suffix says.
    int addMaterial(const std::string& name, const std::string& pictureName, const std::vector<std::uint8_t>& bytes);
    int addColorMaterial(const std::string& name, glm::vec4 color);
    // A unit quad in the XY plane facing +Z (towards a glTF viewer), one primitive per material.
    void attachQuad(int node, const std::vector<int>& materials, float size = 1.0f, bool skinned = false);
    // A closed cube about the node's origin, each face with four vertices of its
    // own (as a texture seam splits them). One material: every face; two: the
    // face towards +Z takes the second.
    enum class BoxWinding { Outward, Inward };
    void attachBox(int node, const std::vector<int>& materials, float size = 1.0f,
                   BoxWinding winding = BoxWinding::Outward, bool skinned = false);
    // Joints get identity inverse binds; every vertex follows joint 0.
    void attachSkin(int meshNode, const std::vector<int>& joints);
    // One translation key per frame at 30 frames a second.
    void addTranslationTrack(int node, const std::vector<glm::vec3>& perFrame);

    std::vector<std::uint8_t> bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A w x h PNG of one colour.
std::vector<std::uint8_t> solidPng(int w, int h, std::uint32_t rgba);

}  // namespace rt::test
