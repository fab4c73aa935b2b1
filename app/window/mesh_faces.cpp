#include "app/window/mesh_faces.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace bumpa::window {

using engine::Vector3;

std::vector<uint32_t> OutwardTriangles(const std::vector<Vector3>& vertices,
                                       const std::vector<Vector3>& normals,
                                       const std::vector<uint32_t>& indices) {
    // Indices that point past the vertices would read out of bounds on the GPU; their triangles go.
    std::vector<uint32_t> out;
    out.reserve(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        if (a < normals.size() && b < normals.size() && c < normals.size()) {
            Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            if (Vector3::Dot(face, normals[a] + normals[b] + normals[c]) < 0) std::swap(b, c);
        }
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

namespace {

// One id per place: vertices closer than `tolerance` on every axis share the id of the first of them.
std::vector<uint32_t> Places(const std::vector<Vector3>& vertices, float tolerance) {
    struct Cell {
        int64_t x, y, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const {
            return size_t(c.x * 73856093) ^ size_t(c.y * 19349663) ^ size_t(c.z * 83492791);
        }
    };
    auto cellOf = [&](float v) { return int64_t(std::floor(v / tolerance)); };
    std::unordered_map<Cell, std::vector<uint32_t>, CellHash> cells;
    std::vector<uint32_t> place(vertices.size());
    for (uint32_t i = 0; i < vertices.size(); ++i) {
        const Vector3& v = vertices[i];
        Cell at{cellOf(v.x), cellOf(v.y), cellOf(v.z)};
        place[i] = i;
        // A neighbour within the tolerance lies in this cell or one next to it.
        for (int64_t dx = -1; dx <= 1 && place[i] == i; ++dx)
            for (int64_t dy = -1; dy <= 1 && place[i] == i; ++dy)
                for (int64_t dz = -1; dz <= 1 && place[i] == i; ++dz) {
                    auto it = cells.find({at.x + dx, at.y + dy, at.z + dz});
                    if (it == cells.end()) continue;
                    for (uint32_t j : it->second) {
                        const Vector3& w = vertices[j];
                        if (std::fabs(v.x - w.x) <= tolerance && std::fabs(v.y - w.y) <= tolerance &&
                            std::fabs(v.z - w.z) <= tolerance) {
                            place[i] = place[j];
                            break;
                        }
                    }
                }
        if (place[i] == i) cells[at].push_back(i);
    }
    return place;
}

}  // namespace

bool ClosesRound(const std::vector<Vector3>& vertices, const std::vector<uint32_t>& triangles) {
    if (triangles.empty()) return false;
    float size = 0;
    for (const Vector3& v : vertices) size = std::max({size, std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    // Far below any edge a mesh is built with, far above the rounding of sines and cosines at a seam.
    const std::vector<uint32_t> place = Places(vertices, std::max(size, 1e-3f) * 1e-5f);
    // Per edge between two places (lower place first): the triangles along it, lower to higher and back.
    std::unordered_map<uint64_t, std::pair<int, int>> edges;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        uint32_t p[3] = {place[triangles[i]], place[triangles[i + 1]], place[triangles[i + 2]]};
        if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) continue;
        for (int k = 0; k < 3; ++k) {
            uint32_t from = p[k], to = p[(k + 1) % 3];
            auto& [up, down] = edges[uint64_t(std::min(from, to)) << 32 | std::max(from, to)];
            ++(from < to ? up : down);
        }
    }
    return !edges.empty() && std::all_of(edges.begin(), edges.end(), [](const auto& e) {
        return e.second.first == 1 && e.second.second == 1;
    });
}

}  // namespace bumpa::window
