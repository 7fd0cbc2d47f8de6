/*
 * Collects simple shapes into one growing set of vertices and triangles and hands it out as a GLB
 * primitive. Each shape notes how many vertices already exist, sends its own through addVertex and
 * writes indices counted from there, so shapes can be added in any order before build. addVertex
 * also works out skin weights, from the distance between the vertex and the bones listed for the
 * shape. Nothing clears the arrays, so a second primitive needs a second builder.
 */
#include "MeshBuilder.h"

#include "Rig.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovira::assets {

namespace {

constexpr float kPi = 3.14159265358979f;

// The segment that stands for a bone when weights are computed.
std::pair<glm::vec3, glm::vec3> boneSegment(int joint)
{
    glm::vec3 a = Rig::worldRest(joint);
    switch (joint) {
    case Rig::Root: return {a, Rig::worldRest(Rig::Spine)};
    case Rig::Spine: return {a, Rig::worldRest(Rig::Chest)};
    case Rig::Chest: return {a, Rig::worldRest(Rig::Neck)};
    case Rig::Neck: return {a, Rig::worldRest(Rig::Head)};
    // The head, jaw, hands and feet have no further joint to end at here, so their segments end at
    // a fixed offset from their own joint.
    case Rig::Head: return {a, a + glm::vec3(0.0f, 13.0f, 0.0f)};
    case Rig::Jaw: return {a, a + glm::vec3(0.0f, -1.0f, 2.0f)};
    case Rig::ArmL: return {a, Rig::worldRest(Rig::ForeL)};
    case Rig::ForeL: return {a, Rig::worldRest(Rig::HandL)};
    case Rig::HandL: return {a, a + glm::vec3(0.3f, -2.5f, 0.0f)};
    case Rig::ArmR: return {a, Rig::worldRest(Rig::ForeR)};
    case Rig::ForeR: return {a, Rig::worldRest(Rig::HandR)};
    case Rig::HandR: return {a, a + glm::vec3(-0.3f, -2.5f, 0.0f)};
    case Rig::ThighL: return {a, Rig::worldRest(Rig::CalfL)};
    case Rig::CalfL: return {a, Rig::worldRest(Rig::FootL)};
    case Rig::FootL: return {a, a + glm::vec3(0.0f, -1.0f, 3.0f)};
    case Rig::ThighR: return {a, Rig::worldRest(Rig::CalfR)};
    case Rig::CalfR: return {a, Rig::worldRest(Rig::FootR)};
    case Rig::FootR: return {a, a + glm::vec3(0.0f, -1.0f, 3.0f)};
    default: return {a, a};
    }
}

float distanceToSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // Clamping makes a point past an end measure to that end: for a segment from y = 0 to y = 2
    // and a point at y = 5 on the same line, 10 / 4 = 2.5 becomes 1 and the distance is 3. A
    // segment of no length takes t = 0, since 0 / 0 would give NaN.
    float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

}  // namespace

// Greedy thinning: a height is dropped while one straight band can run from the last kept height
// past it to the next, so a cylinder keeps just its two ends. Neighbouring steps are not tested
// against each other, which makes step the finest detail. It must be above zero, or the loop would
// not end.
std::vector<float> MeshBuilder::profileHeights(float from, float to, float step, float tolerance,
                                               const std::function<glm::vec2(float)>& radii)
{
    std::vector<float> steps;
    for (float y = from; y < to + 0.01f; y += step)
        steps.push_back(std::min(y, to));
    if (steps.size() < 3)
        return steps;
    // Checked at a few points between the ends: the profiles are smooth at that scale.
    auto straight = [&](float a, float b) {
        const glm::vec2 ra = radii(a), rb = radii(b);
        constexpr int kChecks = 8;
        for (int k = 1; k < kChecks; ++k) {
            const float t = static_cast<float>(k) / kChecks;
            const glm::vec2 off = glm::abs(radii(a + (b - a) * t) - glm::mix(ra, rb, t));
            if (std::max(off.x, off.y) > tolerance)
                return false;
        }
        return true;
    };
    std::vector<float> kept{steps.front()};
    for (std::size_t i = 1; i + 1 < steps.size(); ++i)
        if (!straight(kept.back(), steps[i + 1]))
            kept.push_back(steps[i]);
    kept.push_back(steps.back());
    return kept;
}

void MeshBuilder::skin(const glm::vec3& p, const std::vector<int>& bones, glm::u16vec4& joints, glm::vec4& weights) const
{
    std::vector<std::pair<float, int>> scored;
    for (int bone : bones) {
        auto [a, b] = boneSegment(bone);
        float d = distanceToSegment(p, a, b);
        // The 0.3 keeps the weight finite on the bone itself. It is about 20.3 at distance 0 and
        // 0.52 at distance 1, so blending stays close to where bones meet.
        float w = 1.0f / std::pow(d * d + 0.3f, 2.5f);
        scored.emplace_back(w, bone);
    }
    std::sort(scored.begin(), scored.end(), [](const auto& l, const auto& r) { return l.first > r.first; });
    scored.resize(std::min<std::size_t>(scored.size(), 4));
    float total = 0.0f;
    for (auto& s : scored) {
        // Influences under 3 percent of the strongest go before the sum is taken, so the rest
        // still add up to 1. With 20.3 and 0.52 the limit is 0.61, and the vertex follows the
        // first bone alone.
        if (s.first < scored[0].first * 0.03f)
            s.first = 0.0f;
        total += s.first;
    }
    joints = glm::u16vec4(0);
    weights = glm::vec4(0.0f);
    for (std::size_t k = 0; k < scored.size(); ++k) {
        joints[static_cast<int>(k)] = static_cast<std::uint16_t>(scored[k].second);
        weights[static_cast<int>(k)] = scored[k].first / total;
    }
}

void MeshBuilder::addVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const std::vector<int>& bones)
{
    positions_.push_back(p);
    // Normalising a zero vector would give NaN.
    normals_.push_back(glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 0.0f, 1.0f));
    uvs_.push_back(uv);
    glm::u16vec4 j(0);
    // All five arrays grow together, so a vertex without bones still gets an entry, bound fully to
    // joint 0. It matters once another shape in the same builder has bones.
    glm::vec4 w(1.0f, 0.0f, 0.0f, 0.0f);
    if (!bones.empty()) {
        skinned_ = true;
        skin(p, bones, j, w);
    }
    joints_.push_back(j);
    weights_.push_back(w);
}

// Needs at least two rings, and the centres on either side of a ring must differ, or its direction
// is undefined. The order of the path decides which way the triangles face: going down they run
// counter-clockwise seen from outside, as in ellipsoid, and going up the other way.
void MeshBuilder::lathe(const std::vector<Ring>& rings, int segments, std::initializer_list<int> boneList, const UvFunction& uv)
{
    std::vector<int> bones(boneList);
    auto base = static_cast<std::uint32_t>(positions_.size());
    const int n = static_cast<int>(rings.size());
    for (int i = 0; i < n; ++i) {
        glm::vec3 prev = rings[static_cast<std::size_t>(std::max(i - 1, 0))].centre;
        glm::vec3 next = rings[static_cast<std::size_t>(std::min(i + 1, n - 1))].centre;
        glm::vec3 t = glm::normalize(next - prev);
        glm::vec3 side = glm::cross(t, glm::vec3(0.0f, 0.0f, 1.0f));
        side = glm::length(side) < 1e-4f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::normalize(side);
        // Keeping both axes out of the -X and -Z halves leaves s = 0 at the back whether the path
        // goes up or down.
        if (side.x < 0.0f)
            side = -side;
        glm::vec3 fwd = glm::normalize(glm::cross(side, t));
        if (fwd.z < 0.0f)
            fwd = -fwd;
        const Ring& r = rings[static_cast<std::size_t>(i)];
        // One more vertex than segments: the first and last share a position but carry around = 0
        // and 1, so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            float around = static_cast<float>(s) / static_cast<float>(segments);
            // Starts at the back so that the texture seam is out of sight.
            float a = 2.0f * kPi * around + kPi;
            glm::vec3 offset = side * (r.rx * std::sin(a)) + fwd * (r.rz * std::cos(a));
            // The normal of an ellipse divides by the radii where the offset multiplies. The floor
            // of 0.01 avoids a division by zero on point rings. Any taper along the path is not
            // included.
            glm::vec3 normal = side * (std::sin(a) / std::max(r.rx, 0.01f)) + fwd * (std::cos(a) / std::max(r.rz, 0.01f));
            glm::vec3 p = r.centre + offset;
            addVertex(p, normal, uv(p, glm::normalize(normal), around), bones);
        }
    }
    // A ring of no size is a point: the half of each quad with two corners on it
    // has no area, and is left out.
    auto point = [&](std::uint32_t i) { return rings[i].rx == 0.0f && rings[i].rz == 0.0f; };
    auto cols = static_cast<std::uint32_t>(segments + 1);
    for (std::uint32_t i = 0; i + 1 < static_cast<std::uint32_t>(n); ++i)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            std::uint32_t a = base + i * cols + s, b = a + 1, c = a + cols, d = c + 1;
            if (!point(i))
                indices_.insert(indices_.end(), {a, c, b});
            if (!point(i + 1))
                indices_.insert(indices_.end(), {b, c, d});
        }
}

void MeshBuilder::ellipsoid(const glm::vec3& centre, const glm::vec3& radii, int rings, int segments,
                            std::initializer_list<int> boneList, const UvFunction& uv, const RadiusFunction& scale,
                            float latFrom, float latTo, const std::function<bool(float, float)>& keep, float lonFrom, float lonTo)
{
    std::vector<int> bones(boneList);
    auto base = static_cast<std::uint32_t>(positions_.size());
    auto dirAt = [](float lonDeg, float latDeg) {
        float lon = lonDeg * kPi / 180.0f, lat = latDeg * kPi / 180.0f;
        return glm::vec3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
    };
    for (int i = 0; i <= rings; ++i) {
        float lat = latFrom + (latTo - latFrom) * static_cast<float>(i) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            float lon = lonFrom + (lonTo - lonFrom) * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 d = dirAt(lon, lat);
            float k = scale ? scale(d) : 1.0f;
            glm::vec3 p = centre + radii * d * k;
            // This is the normal of the plain ellipsoid: k moves the point but does not tilt the
            // normal. No radius may be zero.
            glm::vec3 normal = d / radii;
            // Taken from the longitude and not from s, so a partial patch gets the same texture as
            // that part of a whole ellipsoid.
            addVertex(p, normal, uv(p, glm::normalize(normal), (lon + 180.0f) / 360.0f), bones);
        }
    }
    auto cols = static_cast<std::uint32_t>(segments + 1);
    for (int i = 0; i < rings; ++i)
        for (int s = 0; s < segments; ++s) {
            // A quad stays or goes whole, by its centre. Its vertices are added either way, so the
            // index arithmetic below holds.
            if (keep) {
                float lat = latFrom + (latTo - latFrom) * (static_cast<float>(i) + 0.5f) / static_cast<float>(rings);
                float lon = lonFrom + (lonTo - lonFrom) * (static_cast<float>(s) + 0.5f) / static_cast<float>(segments);
                if (!keep(lon, lat))
                    continue;
            }
            std::uint32_t a = base + static_cast<std::uint32_t>(i) * cols + static_cast<std::uint32_t>(s), b = a + 1, c = a + cols, d = c + 1;
            // At a pole the ring is a point, and half the quad has no area.
            if (i > 0 || latFrom > -90.0f)
                indices_.insert(indices_.end(), {a, b, c});
            if (i + 1 < rings || latTo < 90.0f)
                indices_.insert(indices_.end(), {b, d, c});
        }
}

void MeshBuilder::shell(const glm::vec3& centre, const glm::vec3& radii, int rings, int segments, std::initializer_list<int> boneList,
                        const UvFunction& uv, const std::function<float(float)>& lowerLatitude)
{
    std::vector<int> bones(boneList);
    // The edge's shape needs every segment, but the dome above it is smooth, and seen
    // from about its own height, as the avatar always is, its outline runs across the
    // rings: above the edge the rings halve their segments, once and then again halfway
    // up, never by more than half from one ring to the next.
    auto ringSegments = [&](int i) {
        int n = segments;
        // With 32 segments and 8 rings, rings 0 and 1 have 32, rings 2 and 3 have 16 and the rest
        // 8. Odd counts are not halved, as the fan below needs exactly two segments under each one
        // above.
        for (int halvings = std::clamp(i - 1, 0, i < rings / 2 ? 1 : 2); halvings > 0 && n % 2 == 0 && n > 4; --halvings)
            n /= 2;
        return n;
    };
    std::vector<std::uint32_t> starts;
    for (int i = 0; i <= rings; ++i) {
        starts.push_back(static_cast<std::uint32_t>(positions_.size()));
        const int n = ringSegments(i);
        for (int s = 0; s <= n; ++s) {
            float lonDeg = -180.0f + 360.0f * static_cast<float>(s) / static_cast<float>(n);
            // Asked at both -180 and 180 degrees: the two answers must agree, or the shell opens
            // at the seam.
            float low = lowerLatitude(lonDeg);
            float latDeg = low + (90.0f - low) * static_cast<float>(i) / static_cast<float>(rings);
            float lon = lonDeg * kPi / 180.0f, lat = latDeg * kPi / 180.0f;
            glm::vec3 d(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
            glm::vec3 p = centre + radii * d;
            glm::vec3 normal = glm::normalize(d / radii);
            addVertex(p, normal, uv(p, normal, static_cast<float>(s) / static_cast<float>(n)), bones);
        }
    }
    for (int i = 0; i < rings; ++i) {
        const std::uint32_t low = starts[static_cast<std::size_t>(i)], high = starts[static_cast<std::size_t>(i) + 1];
        const auto n = static_cast<std::uint32_t>(ringSegments(i));
        if (static_cast<std::uint32_t>(ringSegments(i + 1)) == n) {
            for (std::uint32_t s = 0; s < n; ++s) {
                std::uint32_t a = low + s, b = a + 1, c = high + s, d = c + 1;
                indices_.insert(indices_.end(), {a, b, c});
                if (i + 1 < rings)  // the top ring is a point
                    indices_.insert(indices_.end(), {b, d, c});
            }
            continue;
        }
        // Two segments below meet one above: a fan of three triangles.
        for (std::uint32_t s = 0; s < n / 2; ++s) {
            // Vertex 2s below and vertex s above share a longitude, so l0 lies under u0, l2 under
            // u1 and l1 in between. For s = 1 these are 2, 4 and 3 below, 1 and 2 above.
            std::uint32_t l0 = low + 2 * s, l1 = l0 + 1, l2 = l0 + 2, u0 = high + s, u1 = u0 + 1;
            indices_.insert(indices_.end(), {l0, l1, u0, l1, l2, u1});
            if (i + 1 < rings)
                indices_.insert(indices_.end(), {l1, u1, u0});
        }
    }
}

void MeshBuilder::quad(const glm::vec3& centre, const glm::vec3& halfRight, const glm::vec3& halfUp, std::initializer_list<int> boneList)
{
    std::vector<int> bones(boneList);
    auto base = static_cast<std::uint32_t>(positions_.size());
    // Points to the side from which halfRight runs right and halfUp runs up: (2, 0, 0) and (0, 1,
    // 0) give +Z. addVertex brings it to length 1.
    glm::vec3 n = glm::cross(halfRight, halfUp);
    addVertex(centre - halfRight + halfUp, n, {0.0f, 0.0f}, bones);
    addVertex(centre + halfRight + halfUp, n, {1.0f, 0.0f}, bones);
    addVertex(centre - halfRight - halfUp, n, {0.0f, 1.0f}, bones);
    addVertex(centre + halfRight - halfUp, n, {1.0f, 1.0f}, bones);
    indices_.insert(indices_.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
}

GlbBuilder::Primitive MeshBuilder::build(int material) const
{
    GlbBuilder::Primitive p;
    p.positions = positions_;
    p.normals = normals_;
    p.uvs = uvs_;
    // ModelWriter reads empty joints as the sign that a surface needs no skin.
    if (skinned_) {
        p.joints = joints_;
        p.weights = weights_;
    }
    p.indices = indices_;
    p.material = material;
    return p;
}

}  // namespace tovira::assets
