/*
 * Keeps built tile data in memory beside its full inputs; Find compares the inputs themselves, not
 * a hash, and hands out copies.
 */
#include "engine/navigation/nav_mesh_cache.h"

#include <recastnavigation/DetourAlloc.h>

#include <algorithm>
#include <cstring>

namespace engine {

unsigned char* NavMeshCache::Find(const NavMeshSource& source, const NavigationSettings& settings,
                                  int& size) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.settings == settings && e.source.walkable == source.walkable &&
               e.source.triangles == source.triangles;
    });
    if (it == entries_.end()) return nullptr;
    // The caller owns this copy and the entry keeps its own, so a mesh can free its data without
    // harming the cache.
    auto* data = static_cast<unsigned char*>(dtAlloc(it->data.size(), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, it->data.data(), it->data.size());
    size = int(it->data.size());
    return data;
}

void NavMeshCache::Keep(const NavMeshSource& source, const NavigationSettings& settings,
                        const unsigned char* data, int size) {
    // Equal entries are not looked for, so call Find before Keep.
    if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
    entries_.push_back({source, settings, std::vector<unsigned char>(data, data + size)});
}

}  // namespace engine
