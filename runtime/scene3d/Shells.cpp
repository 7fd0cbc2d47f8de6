#include "runtime/scene3d/Shells.h"

#include "runtime/scene3d/Geometry.h"
#include "runtime/scene3d/Material.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace rt {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

class Components {
public:
    explicit Components(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0u); }

    std::uint32_t find(std::uint32_t x)
    {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void unite(std::uint32_t a, std::uint32_t b) { parent_[find(a)] = find(b); }

private:
    std::vector<std::uint32_t> parent_;
};

// One number per vertex, the same for vertices that always land on the same
// spot: positions within a hair's breadth of the model's size (a seam's two
// copies differ by rounding), and when skinned the same joints with the same
// weights up to rounding, so that no deformation opens a visible crack.
std::vector<std::uint32_t> weldedVertices(const Geometry& geometry)
{
    const std::size_t n = geometry.positions.size();
    glm::vec3 low = geometry.positions[0];
    glm::vec3 high = low;
    for (const glm::vec3& p : geometry.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    const float near = std::max(extent * 1e-5f, std::numeric_limits<float>::min());
    constexpr float kWeightRounding = 1e-5f;
    const bool skinned = geometry.skinned();
    auto together = [&](std::uint32_t a, std::uint32_t b) {
        if (glm::any(glm::greaterThan(glm::abs(geometry.positions[a] - geometry.positions[b]), glm::vec3(near))))
            return false;
        if (!skinned)
            return true;
        return geometry.joints[a] == geometry.joints[b] &&
               glm::all(glm::lessThanEqual(glm::abs(geometry.weights[a] - geometry.weights[b]),
                                           glm::vec4(kWeightRounding)));
    };

    // Along x, vertices to weld are next to each other in a narrow band.
    std::vector<std::uint32_t> byX(n);
    std::iota(byX.begin(), byX.end(), 0u);
    std::sort(byX.begin(), byX.end(), [&](std::uint32_t a, std::uint32_t b) {
        return geometry.positions[a].x < geometry.positions[b].x;
    });
    Components join(n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1;
             j < n && geometry.positions[byX[j]].x - geometry.positions[byX[i]].x <= near; ++j)
            if (together(byX[i], byX[j]))
                join.unite(byX[i], byX[j]);
    std::vector<std::uint32_t> id(n);
    for (std::size_t v = 0; v < n; ++v)
        id[v] = join.find(static_cast<std::uint32_t>(v));
    return id;
}

struct Edge {
    std::uint32_t low, high, triangle;
    bool forward;  // crossed from low to high
};

struct Component {
    bool closed = true;
    bool hasArea = false;
    std::uint64_t surfaces = 0;
    double volume = 0.0;
};

}  // namespace

void findClosedShells(Geometry& geometry, const std::vector<Mesh::Surface>& surfaces)
{
    geometry.shells.clear();
    if (!geometry.validate().empty())
        return;
    const std::size_t triangles = geometry.indices.size() / 3;
    std::vector<std::uint32_t> surfaceOf(triangles, kNone);
    for (std::size_t s = 0; s < surfaces.size(); ++s) {
        const Mesh::Surface& surface = surfaces[s];
        if (surface.firstIndex % 3 != 0 || surface.indexCount % 3 != 0 ||
            static_cast<std::size_t>(surface.firstIndex) + surface.indexCount > geometry.indices.size())
            return;
        for (std::uint32_t t = surface.firstIndex / 3; t < (surface.firstIndex + surface.indexCount) / 3; ++t) {
            if (surfaceOf[t] != kNone)
                return;  // overlapping surfaces: nothing to gain from a mesh drawn twice over
            surfaceOf[t] = static_cast<std::uint32_t>(s);
        }
    }

    const std::vector<std::uint32_t> welded = weldedVertices(geometry);
    auto corner = [&](std::size_t t, int k) { return welded[geometry.indices[t * 3 + static_cast<std::size_t>(k)]]; };
    std::vector<Edge> edges;
    edges.reserve(triangles * 3);
    std::vector<bool> degenerate(triangles, false);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t w[3] = {corner(t, 0), corner(t, 1), corner(t, 2)};
        // Two corners on one spot: no area now or after any deformation, so it
        // is never drawn and bounds nothing.
        if (w[0] == w[1] || w[1] == w[2] || w[2] == w[0]) {
            degenerate[t] = true;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = w[k];
            const std::uint32_t b = w[(k + 1) % 3];
            edges.push_back(Edge{std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(t), a < b});
        }
    }
    // Edges side by side when they join the same corners: bucketed by the lower
    // corner (a handful each), then sorted by the other.
    std::vector<std::uint32_t> start(geometry.positions.size() + 1, 0);
    for (const Edge& e : edges)
        ++start[e.low + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<Edge> grouped(edges.size());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const Edge& e : edges)
        grouped[fill[e.low]++] = e;
    for (std::size_t v = 0; v + 1 < start.size(); ++v)
        std::sort(grouped.begin() + start[v], grouped.begin() + start[v + 1],
                  [](const Edge& a, const Edge& b) { return a.high < b.high; });
    edges.swap(grouped);

    Components join(triangles);
    std::vector<bool> open(triangles, false);
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        while (j < edges.size() && edges[j].low == edges[i].low && edges[j].high == edges[i].high)
            ++j;
        const bool paired = j - i == 2 && edges[i].forward != edges[i + 1].forward;
        for (std::size_t k = i; k < j; ++k) {
            join.unite(edges[k].triangle, edges[i].triangle);
            if (!paired)
                open[edges[k].triangle] = true;
        }
        i = j;
    }

    std::vector<Component> components(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        Component& c = components[join.find(static_cast<std::uint32_t>(t))];
        const std::uint32_t s = surfaceOf[t];
        // Triangles outside every surface are never drawn and leave a hole;
        // surfaces past the mask's bits or that blend cannot be told opaque.
        if (s == kNone || s >= 64 || !surfaces[s].material || surfaces[s].material->blends() || open[t])
            c.closed = false;
        if (s != kNone && s < 64)
            c.surfaces |= std::uint64_t{1} << s;
        if (degenerate[t])
            continue;
        c.hasArea = true;
        const glm::dvec3 p0(geometry.positions[geometry.indices[t * 3]]);
        const glm::dvec3 p1(geometry.positions[geometry.indices[t * 3 + 1]]);
        const glm::dvec3 p2(geometry.positions[geometry.indices[t * 3 + 2]]);
        c.volume += glm::dot(p0, glm::cross(p1, p2));
    }

    // Within each surface that keeps no blended order: the shells by kind,
    // then everything else, each in its old order.
    for (std::size_t s = 0; s < surfaces.size() && s < 64; ++s) {
        const Mesh::Surface& surface = surfaces[s];
        if (!surface.material || surface.material->blends() || surface.indexCount == 0)
            continue;
        struct Placed {
            bool shell;
            std::uint64_t surfaces;
            bool outward;
            std::uint32_t triangle;
        };
        std::vector<Placed> placed;
        placed.reserve(surface.indexCount / 3);
        for (std::uint32_t t = surface.firstIndex / 3; t < (surface.firstIndex + surface.indexCount) / 3; ++t) {
            const Component& c = components[join.find(t)];
            const bool shell = c.closed && c.hasArea;
            // Positions are stored with glTF's z negated, which turns every
            // outward counter-clockwise shell's volume negative.
            placed.push_back(Placed{shell, shell ? c.surfaces : 0, shell && c.volume < 0.0, t});
        }
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            if (a.shell != b.shell)
                return a.shell;
            if (a.surfaces != b.surfaces)
                return a.surfaces < b.surfaces;
            return a.outward && !b.outward;
        });
        std::vector<std::uint32_t> reordered;
        reordered.reserve(surface.indexCount);
        for (const Placed& p : placed)
            for (int k = 0; k < 3; ++k)
                reordered.push_back(geometry.indices[p.triangle * 3 + static_cast<std::size_t>(k)]);
        std::copy(reordered.begin(), reordered.end(), geometry.indices.begin() + surface.firstIndex);
        for (std::size_t i = 0; i < placed.size() && placed[i].shell;) {
            std::size_t j = i + 1;
            while (j < placed.size() && placed[j].shell && placed[j].surfaces == placed[i].surfaces &&
                   placed[j].outward == placed[i].outward)
                ++j;
            geometry.shells.push_back(Geometry::Shell{surface.firstIndex + static_cast<std::uint32_t>(i * 3),
                                                      static_cast<std::uint32_t>((j - i) * 3), placed[i].surfaces,
                                                      placed[i].outward});
            i = j;
        }
    }
    std::sort(geometry.shells.begin(), geometry.shells.end(),
              [](const Geometry::Shell& a, const Geometry::Shell& b) { return a.firstIndex < b.firstIndex; });
}

}  // namespace rt
