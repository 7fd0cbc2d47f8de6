// The generator's shapes as the engine will see them: triangles that meet edge to
// edge and face outward, so that no crack shows and no face is culled by mistake.
#include "MeshBuilder.h"
#include "Rig.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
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
        const std::vector<int> id = welded(shape.positions);

        std::map<std::pair<int, int>, int> directed;  // (from, to) -> uses
        int drawn = 0;
        for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
            const int v[3] = {id[shape.indices[t]], id[shape.indices[t + 1]], id[shape.indices[t + 2]]};
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
                continue;  // the pole's slivers
            ++drawn;
            const glm::vec3 a = shape.positions[shape.indices[t]], bb = shape.positions[shape.indices[t + 1]],
                            cc = shape.positions[shape.indices[t + 2]];
            EXPECT_GT(glm::dot(glm::cross(bb - a, cc - a), (a + bb + cc) / 3.0f - centre), 0.0f) << "triangle " << t / 3;
            for (int e = 0; e < 3; ++e)
                ++directed[{v[e], v[(e + 1) % 3]}];
        }
        int open = 0;
        for (const auto& [edge, uses] : directed) {
            EXPECT_EQ(uses, 1) << "an edge used twice the same way";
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
