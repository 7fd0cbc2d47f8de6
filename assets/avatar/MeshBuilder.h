#pragma once
#include "GlbBuilder.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace tovira::assets {

// Builds one skinned or plain primitive out of simple shapes: lathed profiles along
// an axis, tubes between points, ellipsoids and quads. Skin weights come from the
// distance to the bones listed for each shape, blended smoothly across joints.
class MeshBuilder {
public:
    struct Ring {
        glm::vec3 centre;
        float rx;
        float rz;
    };
    // around: 0..1 around the shape, 0.5 at its front (+Z), the seam at its back.
    using UvFunction = std::function<glm::vec2(const glm::vec3& position, const glm::vec3& normal, float around)>;
    using RadiusFunction = std::function<float(const glm::vec3& direction)>;

    // Rings stacked along the path; consecutive rings are joined. Rings lie in the
    // plane perpendicular to the segment direction (rx along the side axis, rz the other).
    void lathe(const std::vector<Ring>& rings, int segments, std::initializer_list<int> bones, const UvFunction& uv);
    // Ellipsoid with an optional per-direction radius multiplier. latFrom/latTo in
    // degrees (-90 bottom .. 90 top) allow caps and partial shells.
    void ellipsoid(const glm::vec3& centre, const glm::vec3& radii, int rings, int segments, std::initializer_list<int> bones,
                   const UvFunction& uv, const RadiusFunction& scale = {}, float latFrom = -90.0f, float latTo = 90.0f,
                   const std::function<bool(float lonDeg, float latDeg)>& keep = {}, float lonFrom = -180.0f, float lonTo = 180.0f);
    // A cap of an ellipsoid above a latitude that varies with longitude (degrees), for
    // shells with smooth, shaped edges such as hair. Only the rings next to the edge
    // have all the segments; the rings above have fewer.
    void shell(const glm::vec3& centre, const glm::vec3& radii, int rings, int segments, std::initializer_list<int> bones,
               const UvFunction& uv, const std::function<float(float lonDeg)>& lowerLatitude);
    // A flat quad: centre, the half-extent vectors along its sides; uv (0,0) top-left.
    void quad(const glm::vec3& centre, const glm::vec3& halfRight, const glm::vec3& halfUp, std::initializer_list<int> bones);

    // Heights for a stack of rings along a profile: from `from` in steps of `step` up to
    // `to`, leaving out each one that a straight band between its kept neighbours
    // can do without, the band staying within `tolerance` of every radius `radii`
    // gives. The first and last are always kept.
    static std::vector<float> profileHeights(float from, float to, float step, float tolerance,
                                             const std::function<glm::vec2(float height)>& radii);

    // Builds the finished primitive; skinned when any bone was given.
    GlbBuilder::Primitive build(int material = -1) const;
    bool empty() const { return positions_.empty(); }

private:
    void addVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const std::vector<int>& bones);
    void skin(const glm::vec3& p, const std::vector<int>& bones, glm::u16vec4& joints, glm::vec4& weights) const;

    std::vector<glm::vec3> positions_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<glm::u16vec4> joints_;
    std::vector<glm::vec4> weights_;
    std::vector<std::uint32_t> indices_;
    bool skinned_ = false;
};

}  // namespace tovira::assets
