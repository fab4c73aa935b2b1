#pragma once
// The navigation meshes already built in this process, by what they were built from: a level loaded
// again (the next match of the same level, a retry) gets its mesh back instead of building it again.
// Holds the last few meshes; the oldest goes first.
#include <cstddef>
#include <vector>

#include "engine/navigation/nav_mesh.h"
#include "engine/physics/project_settings.h"

namespace engine {

class NavMeshCache {
public:
    static constexpr size_t kCapacity = 16;

    /// A copy of the tile data built from `source` with `settings`, allocated for Detour (dtAlloc) so
    /// the mesh can own it; null when none is kept.
    unsigned char* Find(const NavMeshSource& source, const NavigationSettings& settings, int& size) const;
    /// Keeps a copy of tile data just built.
    void Keep(const NavMeshSource& source, const NavigationSettings& settings, const unsigned char* data,
              int size);
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        NavMeshSource source;
        NavigationSettings settings;
        std::vector<unsigned char> data;
    };
    std::vector<Entry> entries_;  // oldest first
};

}  // namespace engine
