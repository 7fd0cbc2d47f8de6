// The generator's shapes as the engine will see them: triangles that meet edge to
// edge and face outward, so that no crack shows and no face is culled by mistake.
#include "MeshBuilder.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using tovira::assets::MeshBuilder;

namespace {

// Vertices that share a position are one: the seam's copies differ only in texture.
std::vector<int> welded(const std::vector<glm::vec3>& positions)
{
    std::vector<int> id(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        id[i] = static_cast<int>(i);
        for (std::size_t j = 0; j < i; ++j)
            if (glm::length(positions[i] - positions[j]) < 1e-4f) {
                id[i] = id[j];
                break;
            }
    }
    return id;
}

// How often each edge between welded corners is crossed in each direction. A
// triangle without area, or an edge crossed twice the same way, fails the test.
std::map<std::pair<int, int>, int> crossedEdges(const tovira::assets::GlbBuilder::Primitive& shape)
{
    const std::vector<int> id = welded(shape.positions);
    std::map<std::pair<int, int>, int> directed;
    for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        const int v[3] = {id[shape.indices[t]], id[shape.indices[t + 1]], id[shape.indices[t + 2]]};
        EXPECT_FALSE(v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) << "triangle " << t / 3 << " has no area";
        for (int e = 0; e < 3; ++e)
            ++directed[{v[e], v[(e + 1) % 3]}];
    }
    for (const auto& [edge, uses] : directed)
        EXPECT_EQ(uses, 1) << "an edge used twice the same way";
    return directed;
}

}  // namespace

TEST(MeshBuilder, AShellWithFewerSegmentsAboveItsEdgeIsOneOutwardFacingSurfaceOpenOnlyAtThatEdge)
{
    const glm::vec3 centre(0.0f, 40.0f, 0.0f);
    const glm::vec3 radii(7.0f, 8.0f, 6.5f);
    struct Case {
        int rings, segments;
    };
    for (Case c : {Case{16, 96}, Case{5, 12}, Case{3, 8}, Case{2, 6}}) {
        SCOPED_TRACE(testing::Message() << c.rings << " rings, " << c.segments << " segments");
        MeshBuilder b;
        // A wavy edge, as hair has, between 10 and 30 degrees.
        b.shell(centre, radii, c.rings, c.segments, {tovira::assets::Rig::Head},
                [](const glm::vec3&, const glm::vec3&, float around) { return glm::vec2(around, 0.0f); },
                [](float lon) { return 20.0f + 10.0f * std::cos(lon * 3.14159265f / 180.0f * 3.0f); });
        const auto shape = b.build();
        const int drawn = static_cast<int>(shape.indices.size() / 3);
        for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
            const glm::vec3 a = shape.positions[shape.indices[t]], bb = shape.positions[shape.indices[t + 1]],
                            cc = shape.positions[shape.indices[t + 2]];
            EXPECT_GT(glm::dot(glm::cross(bb - a, cc - a), (a + bb + cc) / 3.0f - centre), 0.0f) << "triangle " << t / 3;
        }
        const auto directed = crossedEdges(shape);
        int open = 0;
        for (const auto& [edge, uses] : directed) {
            if (directed.count({edge.second, edge.first}) == 0) {
                ++open;
                // Only the edge ring is open: every other edge has its neighbour.
                for (int end : {edge.first, edge.second}) {
                    const glm::vec3 d = glm::normalize((shape.positions[static_cast<std::size_t>(end)] - centre) / radii);
                    const float lon = std::atan2(d.x, d.z) * 180.0f / 3.14159265f;
                    const float lat = std::asin(d.y) * 180.0f / 3.14159265f;
                    EXPECT_NEAR(lat, 20.0f + 10.0f * std::cos(lon * 3.14159265f / 180.0f * 3.0f), 0.01f);
                }
            }
        }
        EXPECT_EQ(open, c.segments) << "the edge keeps every segment";
        if (c.rings >= 5) {
            EXPECT_LT(drawn, 2 * c.rings * c.segments) << "the rings above the edge have fewer segments";
        }
    }
}

TEST(MeshBuilder, ShapesEndingInAPointAreClosedAndHaveNoTriangleWithoutArea)
{
    auto uv = [](const glm::vec3&, const glm::vec3&, float around) { return glm::vec2(around, 0.0f); };
    struct Case {
        const char* name;
        std::function<void(MeshBuilder&)> make;
        bool closed;
    };
    const Case cases[] = {
        {"a limb with points at both ends",
         [&](MeshBuilder& b) {
             b.lathe({{{0, 0, 0}, 0, 0}, {{0, 0.5f, 0}, 1, 1}, {{0, 3, 0}, 0.8f, 0.9f}, {{0, 3.2f, 0}, 0, 0}}, 14,
                     {tovira::assets::Rig::ArmL}, uv);
         },
         true},
        {"a sleeve open at one end",
         [&](MeshBuilder& b) { b.lathe({{{0, 0, 0}, 0, 0}, {{0, 1, 0}, 1, 1}, {{0, 3, 0}, 1, 1}}, 12, {}, uv); }, false},
        {"an ellipsoid", [&](MeshBuilder& b) { b.ellipsoid({1, 2, 3}, {1.5f, 1, 2.5f}, 10, 18, {}, uv); }, true},
        {"a lower half ellipsoid",
         [&](MeshBuilder& b) { b.ellipsoid({0, 0, 0}, {1, 1, 1}, 6, 10, {}, uv, {}, -90.0f, 0.0f); }, false},
        {"a hair shell",
         [&](MeshBuilder& b) {
             b.shell({0, 40, 0}, {7, 8, 6.5f}, 3, 8, {}, uv, [](float) { return 10.0f; });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder b;
        c.make(b);
        const auto directed = crossedEdges(b.build());
        int open = 0;
        for (const auto& [edge, uses] : directed)
            open += directed.count({edge.second, edge.first}) == 0 ? 1 : 0;
        EXPECT_EQ(open == 0, c.closed) << open << " open edges";
    }
}

TEST(MeshBuilder, ProfileHeightsLeaveOutOnlyRingsThatAStraightBandCanDoWithout)
{
    // A smooth step from radius 1 to 3 between heights 2 and 4, as a torso's profile has.
    auto step = [](float y) {
        float t = std::clamp((y - 2.0f) / 2.0f, 0.0f, 1.0f);
        t = t * t * (3.0f - 2.0f * t);
        return glm::vec2(1.0f + 2.0f * t, 0.8f + 1.0f * t);
    };
    struct Case {
        const char* name;
        std::function<glm::vec2(float)> radii;
        float tolerance;
        std::size_t most;  // at most this many heights
    };
    const Case cases[] = {
        {"constant", [](float) { return glm::vec2(2.0f, 1.5f); }, 0.02f, 2},
        {"a cone", [](float y) { return glm::vec2(1.0f + 0.3f * y, 0.5f + 0.1f * y); }, 0.02f, 2},
        {"a smooth step", step, 0.02f, 14},
        {"a smooth step, exactly", step, 0.0f, 17},  // only the straight parts go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> heights = MeshBuilder::profileHeights(0.0f, 8.0f, 0.5f, c.tolerance, c.radii);
        ASSERT_GE(heights.size(), 2u);
        EXPECT_LE(heights.size(), c.most);
        EXPECT_FLOAT_EQ(heights.front(), 0.0f);
        EXPECT_FLOAT_EQ(heights.back(), 8.0f);
        for (std::size_t i = 0; i + 1 < heights.size(); ++i) {
            EXPECT_LT(heights[i], heights[i + 1]);
            const float onGrid = heights[i] / 0.5f;
            EXPECT_NEAR(onGrid, std::round(onGrid), 1e-4f) << "a height off the half-unit steps";
            if (heights[i + 1] - heights[i] < 0.5f + 1e-4f)
                continue;  // neighbours on the grid: as fine as the rings go
            // Where rings were left out, the straight band follows the profile.
            const glm::vec2 a = c.radii(heights[i]), b = c.radii(heights[i + 1]);
            for (int k = 1; k < 100; ++k) {
                const float t = static_cast<float>(k) / 100.0f;
                const glm::vec2 off = glm::abs(c.radii(heights[i] + (heights[i + 1] - heights[i]) * t) - glm::mix(a, b, t));
                EXPECT_LE(std::max(off.x, off.y), c.tolerance + 0.002f)
                    << "between " << heights[i] << " and " << heights[i + 1];
            }
        }
    }
    // Where the profile bends, the rings stay half a unit apart.
    const std::vector<float> bent = MeshBuilder::profileHeights(0.0f, 8.0f, 0.5f, 0.02f, step);
    EXPECT_GT(bent.size(), 4u);
    EXPECT_LT(bent.size(), 17u) << "the straight parts keep rings they do not need";
}
