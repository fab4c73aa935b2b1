#pragma once
// Which faces of a mesh can be seen. A software rasteriser sets up and scans every triangle it is given,
// so the faces that always lie behind others are worth leaving out: those of a surface that closes round
// a volume, turned away from the camera.
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"

namespace bumpa::window {

/// The triangles of `indices` whose corners are all vertices, each wound so that its corners turn the way
/// its normals point (outward on a closed surface); a triangle without normals keeps its winding.
std::vector<uint32_t> OutwardTriangles(const std::vector<engine::Vector3>& vertices,
                                       const std::vector<engine::Vector3>& normals,
                                       const std::vector<uint32_t>& indices);

/// Whether the triangles close round their volumes with one orientation: taking corners that lie together
/// as one (seams and poles repeat a position), every edge is met by exactly two triangles that run along it
/// in opposite directions. Triangles with two corners together cover nothing and are not counted.
bool ClosesRound(const std::vector<engine::Vector3>& vertices, const std::vector<uint32_t>& triangles);

}  // namespace bumpa::window
