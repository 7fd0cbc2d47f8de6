/*
 * Checks the search for closed shells, the parts of a mesh whose triangles leave no gap. Boxes are
 * built as GLB bytes, read back, changed in one respect and searched again; the tests then look at
 * the shells recorded in the geometry. The search may reorder indices, so they also check that
 * every surface keeps its triangles and that open ones stay in sequence. No GL context is needed.
 */
#include "GlbFixture.h"

#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/GlbReader.h"
#include "runtime/scene3d/Mesh.h"
#include "runtime/scene3d/Shells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

using namespace rt;
using rt::test::GlbFixture;

namespace {

// A surface's triangles by where their corners are, in a fixed order.
std::vector<std::array<float, 9>> trianglesOf(const Geometry& g, const Mesh::Surface& s)
{
    // Triangles become corner positions instead of indices, and the list is sorted, so two calls
    // compare equal however the triangles were reordered. The order of corners within a triangle
    // is kept, so a turned triangle would still show.
    std::vector<std::array<float, 9>> out;
    for (std::uint32_t i = s.firstIndex; i < s.firstIndex + s.indexCount; i += 3) {
        std::array<float, 9> t{};
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                t[static_cast<std::size_t>(k * 3 + c)] = g.positions[g.indices[i + static_cast<std::uint32_t>(k)]][c];
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Case {
    const char* name;
    int materials;  // 1: one opaque surface; 2: the +Z face in a second one
    bool translucentSecond;
    GlbFixture::BoxWinding winding;
    bool skinned;
    // Applied to the read geometry before the shells are looked for again.
    std::function<void(Geometry&)> change;
    std::size_t shells;
    // One bit for each surface the shell touches: 0b11 means surfaces 0 and 1. A box over two
    // surfaces gives two entries, and each of them carries both bits.
    std::uint64_t surfaces;  // of every shell found
    bool outward;
};

// Sends the box through GLB bytes and the reader, so the geometry has the seams and shells a
// loaded model has. Gives null if parsing fails or the node is not a mesh. The returned pointer
// shares ownership and keeps the mesh alive after the parsed model is released.
std::shared_ptr<Mesh> box(const Case& c)
{
    GlbFixture f;
    const int root = f.addNode("model", -1);
    const int node = f.addNode("box", root);
    std::vector<int> materials = {f.addColorMaterial("sides", {0, 0, 1, 1})};
    if (c.materials > 1)
        materials.push_back(f.addColorMaterial("front", {1, 0, 0, c.translucentSecond ? 0.5f : 1.0f}));
    if (c.skinned) {
        const int joint = f.addNode("joint", root);
        f.attachBox(node, materials, 1.0f, c.winding, true);
        f.attachSkin(node, {joint});
    } else {
        f.attachBox(node, materials, 1.0f, c.winding);
    }
    auto parsed = GlbReader().parse(f.bytes(), "model");
    Node* found = parsed ? parsed->find("box") : nullptr;
    return found && found->isMesh() ? std::static_pointer_cast<Mesh>(found->shared_from_this()) : nullptr;
}

}  // namespace

TEST(ClosedShells, AreFoundOnlyWhereEveryEdgeJoinsTwoTrianglesOfOppositeTurn)
{
    using W = GlbFixture::BoxWinding;
    // Removing one triangle leaves three edges with a single neighbour. Swapping two corners
    // instead keeps every edge paired, but the turned triangle then runs along its edges in the
    // same direction as its neighbours.
    auto dropLast = [](Geometry& g) { g.indices.resize(g.indices.size() - 3); };
    auto flipFirst = [](Geometry& g) { std::swap(g.indices[1], g.indices[2]); };
    // The seam copies of one corner drift apart by rounding, or truly part.
    auto nudge = [](float by) {
        return [by](Geometry& g) {
            const glm::vec3 corner = g.positions[0];
            // Starts at 1, so vertex 0 stays put while its copies move. An offset of 1e-7 still
            // counts as the same corner; 1e-2 opens the seam.
            for (std::size_t v = 1; v < g.positions.size(); ++v)
                if (g.positions[v] == corner)
                    g.positions[v].x += by;
        };
    };
    // Changes vertex 0 only; its seam copies keep their weights. Copies that follow joints
    // differently can part in a pose, so the shell may not count as closed even though it is
    // closed at rest. The weights still add up to 1.
    auto reweigh = [](Geometry& g) {
        g.weights[0] = glm::vec4(0.75f, 0.25f, 0, 0);
        g.joints[0].y = 1.0f;
    };
    const Case cases[] = {
        {"closed", 1, false, W::Outward, false, {}, 1, 0b1, true},
        {"turned inside out", 1, false, W::Inward, false, {}, 1, 0b1, false},
        {"a triangle missing", 1, false, W::Outward, false, dropLast, 0, 0, true},
        {"a triangle turned", 1, false, W::Outward, false, flipFirst, 0, 0, true},
        {"seam copies off by rounding", 1, false, W::Outward, false, nudge(1e-7f), 1, 0b1, true},
        {"seam copies apart", 1, false, W::Outward, false, nudge(1e-2f), 0, 0, true},
        {"over two surfaces", 2, false, W::Outward, false, {}, 2, 0b11, true},
        {"touching a translucent surface", 2, true, W::Outward, false, {}, 0, 0, true},
        {"skinned", 1, false, W::Outward, true, {}, 1, 0b1, true},
        {"skinned, a seam copy weighted otherwise", 1, false, W::Outward, true, reweigh, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = box(c);
        ASSERT_TRUE(mesh);
        Geometry& g = *mesh->geometry();
        std::vector<Mesh::Surface> surfaces = mesh->surfaces();
        if (c.change) {
            c.change(g);
            // After dropLast the box has 33 indices while its surface still claims 36: min(36, 33
            // - 0) = 33. Without this, reading the triangles would run past the end.
            surfaces.back().indexCount = static_cast<std::uint32_t>(
                std::min<std::size_t>(surfaces.back().indexCount, g.indices.size() - surfaces.back().firstIndex));
        }
        std::vector<std::vector<std::array<float, 9>>> before;
        for (const auto& s : surfaces)
            before.push_back(trianglesOf(g, s));
        // Reading the model has already filled the shell list. The rows that expect 0 also show
        // that a new search drops the old entries.
        findClosedShells(g, surfaces);
        EXPECT_EQ(g.shells.size(), c.shells);
        for (const Geometry::Shell& shell : g.shells) {
            EXPECT_EQ(shell.surfaces, c.surfaces);
            EXPECT_EQ(shell.outward, c.outward);
        }
        for (std::size_t s = 0; s < surfaces.size(); ++s)
            EXPECT_EQ(trianglesOf(g, surfaces[s]), before[s]) << "every surface keeps its triangles";
    }
}

TEST(ClosedShells, LeadTheirSurfaceWhileOpenTrianglesFollowInTheirOldOrder)
{
    GlbFixture f;
    const int root = f.addNode("model", -1);
    const int quadNode = f.addNode("quad", root);
    const int boxNode = f.addNode("box", root);
    const int material = f.addColorMaterial("m", {1, 1, 1, 1});
    f.attachQuad(quadNode, {material});
    f.attachBox(boxNode, {material});
    auto parsed = GlbReader().parse(f.bytes(), "model");
    ASSERT_TRUE(parsed);
    auto quad = std::static_pointer_cast<Mesh>(parsed->find("quad")->shared_from_this());
    auto closed = std::static_pointer_cast<Mesh>(parsed->find("box")->shared_from_this());

    // One geometry: the open quad first, then the box, in one surface.
    Geometry g;
    g.positions = quad->geometry()->positions;
    g.indices = quad->geometry()->indices;
    const auto base = static_cast<std::uint32_t>(g.positions.size());
    g.positions.insert(g.positions.end(), closed->geometry()->positions.begin(), closed->geometry()->positions.end());
    // The box's vertices now follow the quad's, so its indices move up by the quad's vertex count.
    // The quad's own indices stay valid as they are.
    for (std::uint32_t i : closed->geometry()->indices)
        g.indices.push_back(base + i);
    const std::vector<std::uint32_t> quadIndices = quad->geometry()->indices;
    findClosedShells(g, {Mesh::Surface{0, static_cast<std::uint32_t>(g.indices.size()), quad->surfaces()[0].material}});

    ASSERT_EQ(g.shells.size(), 1u);
    // The surface held 6 quad indices and then 36 box indices. The search moves the closed box to
    // the front, and the quad's 6 end up last with their values and order unchanged.
    EXPECT_EQ(g.shells[0].firstIndex, 0u);
    EXPECT_EQ(g.shells[0].indexCount, 36u);
    EXPECT_EQ(std::vector<std::uint32_t>(g.indices.end() - 6, g.indices.end()), quadIndices);
}
