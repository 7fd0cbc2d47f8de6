// The part of the target a mesh can cover, which the 3D view keeps its
// multisampled work to: a bound that misses a vertex would cut the avatar.
#include "runtime/scene3d/Geometry.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace rt;

namespace {

// Both windowBounds and pixelOf get this size, so the boxes and the pixels they are compared with
// share one unit. The projection takes its aspect ratio from it as well.
const glm::vec2 kViewport(640.0f, 720.0f);

// The eye stands at z = 90 and looks towards -Z at height 20, so a cloud left at rest lies 80 to
// 100 units in front of it, well inside the near and far planes.
glm::mat4 viewProjection()
{
    return glm::perspective(glm::radians(30.0f), kViewport.x / kViewport.y, 1.0f, 500.0f) *
           glm::lookAt(glm::vec3(0, 20, 90), glm::vec3(0, 20, 0), glm::vec3(0, 1, 0));
}

// A cloud of vertices, each moved by up to four of `jointCount` joints with
// weights that add up to one, some of them by one joint alone.
std::unique_ptr<Geometry> skinnedCloud(std::mt19937& random, int jointCount)
{
    auto made = std::make_unique<Geometry>();
    Geometry& g = *made;
    std::uniform_real_distribution<float> where(-10.0f, 10.0f);
    std::uniform_int_distribution<int> joint(0, jointCount - 1);
    std::uniform_real_distribution<float> share(0.0f, 1.0f);
    for (int i = 0; i < 300; ++i) {
        // Adding 20 to y centres the cloud on the camera's line of sight.
        g.positions.emplace_back(where(random), where(random) + 20.0f, where(random));
        glm::vec4 w(share(random), share(random), share(random), share(random));
        if (i % 3 == 0)
            w = glm::vec4(1, 0, 0, 0);
        // Dividing by the sum makes the weights add up to one, which the bound relies on; the last
        // test shows it refused otherwise. For the one-joint vertices the sum is already 1.
        g.weights.push_back(w / (w.x + w.y + w.z + w.w));
        g.joints.emplace_back(joint(random), joint(random), joint(random), joint(random));
    }
    return made;
}

// Divides by w to get -1..1, maps that to 0..1 and scales by the viewport, so a point on the
// camera's axis lands at (320, 360). It holds only for points in front of the eye, where w is
// positive.
glm::vec2 pixelOf(const glm::vec4& clip)
{
    return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * kViewport;
}

// The box holds the lowest x and y, then the highest x and y, in pixels. The thousandth of a pixel
// of slack absorbs float rounding between the two ways of computing the same point.
void expectInside(glm::vec2 pixel, const glm::vec4& box, int vertex)
{
    EXPECT_GE(pixel.x, box.x - 1e-3f) << "vertex " << vertex;
    EXPECT_GE(pixel.y, box.y - 1e-3f) << "vertex " << vertex;
    EXPECT_LE(pixel.x, box.z + 1e-3f) << "vertex " << vertex;
    EXPECT_LE(pixel.y, box.w + 1e-3f) << "vertex " << vertex;
}

}  // namespace

TEST(WindowBounds, HoldEverySkinnedVertexWhereverItsJointsTakeIt)
{
    std::mt19937 random(7);
    const auto made = skinnedCloud(random, 6);
    const Geometry& g = *made;
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> shift(-8.0f, 8.0f);
    for (int pose = 0; pose < 20; ++pose) {
        SCOPED_TRACE(pose);
        std::vector<glm::mat4> joints;
        for (int j = 0; j < 6; ++j) {
            glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(shift(random), shift(random), shift(random)));
            // The fixed z of 1 keeps the random axis from having zero length, which normalize
            // could not handle.
            m = glm::rotate(m, angle(random), glm::normalize(glm::vec3(angle(random), angle(random), 1.0f)));
            joints.push_back(glm::scale(m, glm::vec3(1.0f + 0.1f * static_cast<float>(j))));
        }
        const auto box = windowBounds(g, joints, glm::mat4(1.0f), viewProjection(), kViewport);
        ASSERT_TRUE(box);
        for (std::size_t i = 0; i < g.positions.size(); ++i) {
            // Skins the vertex here on its own, as the weighted sum of what its four joints do to
            // it, so the box is checked against an independent result.
            glm::vec4 world(0.0f);
            for (int k = 0; k < 4; ++k)
                world += g.weights[i][k] * (joints[static_cast<std::size_t>(g.joints[i][k])] * glm::vec4(g.positions[i], 1));
            expectInside(pixelOf(viewProjection() * world), *box, static_cast<int>(i));
        }
    }
}

TEST(WindowBounds, HoldEveryVertexOfPlainGeometryUnderItsWorldMatrix)
{
    std::mt19937 random(11);
    const auto made = skinnedCloud(random, 1);
    Geometry& g = *made;
    // Without joints and weights the cloud is plain geometry, placed by the world matrix alone;
    // the joint list passed below is empty.
    g.joints.clear();
    g.weights.clear();
    const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(15, -5, 10)), 0.7f, glm::vec3(0, 1, 0));
    const auto box = windowBounds(g, {}, world, viewProjection(), kViewport);
    ASSERT_TRUE(box);
    for (std::size_t i = 0; i < g.positions.size(); ++i)
        expectInside(pixelOf(viewProjection() * world * glm::vec4(g.positions[i], 1)), *box, static_cast<int>(i));
    // And it is a bound, not the whole view.
    EXPECT_LT((box->z - box->x) * (box->w - box->y), kViewport.x * kViewport.y * 0.5f);
}

TEST(WindowBounds, GiveNoBoundWhereThereIsNone)
{
    std::mt19937 random(3);
    const auto made = skinnedCloud(random, 3);
    const Geometry& g = *made;
    const std::vector<glm::mat4> rest(3, glm::mat4(1.0f));
    // The same cloud must have a bound at rest, so the first two refusals below come from the
    // changed joints alone.
    ASSERT_TRUE(windowBounds(g, rest, glm::mat4(1.0f), viewProjection(), kViewport));

    SCOPED_TRACE("a joint takes its vertices behind the eye");
    std::vector<glm::mat4> behind = rest;
    // A vertex that follows joint 1 alone ends at z 140 to 160, behind the eye at 90, where
    // dividing by w gives no usable pixel.
    behind[1] = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 150));
    EXPECT_FALSE(windowBounds(g, behind, glm::mat4(1.0f), viewProjection(), kViewport));

    SCOPED_TRACE("fewer joints than the vertices use");
    EXPECT_FALSE(windowBounds(g, {glm::mat4(1.0f)}, glm::mat4(1.0f), viewProjection(), kViewport));

    SCOPED_TRACE("weights that do not add up to one");
    const auto loose = skinnedCloud(random, 3);
    // Vertex 5 now has weights adding up to 0.5, so its skinned w is no longer 1 and it is no true
    // blend of its joints' positions.
    loose->weights[5] *= 0.5f;
    EXPECT_FALSE(windowBounds(*loose, rest, glm::mat4(1.0f), viewProjection(), kViewport));
}
