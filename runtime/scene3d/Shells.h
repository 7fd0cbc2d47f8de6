#pragma once

#include "runtime/scene3d/Mesh.h"

#include <vector>

namespace rt {

class Geometry;

// Finds the closed shells of a mesh's geometry and records them in
// geometry.shells. Inside each surface that does not blend, the triangles are
// reordered so that each kind of shell (the surfaces it touches, its facing)
// is one run at the start of the surface; the surface ranges stay as they
// are. Surfaces that blend keep their order, and shells touching them are not
// recorded, since the order of blended triangles shows. Vertices count as one
// when their positions lie within 1e-5 of the mesh's size of each other and,
// for skinned geometry, their joints are the same and their weights equal up to
// rounding, so a texture seam's copies do not open a shell; a component with
// an edge not shared by exactly two triangles of opposite turn is open.
void findClosedShells(Geometry& geometry, const std::vector<Mesh::Surface>& surfaces);

}  // namespace rt
