#pragma once
// Navigation meshes built ahead of time. A bake is Detour's tile data as built, in a file named by a key
// of what it was built from (the collected triangles and the build settings), so a level whose geometry
// or settings changed simply finds no bake and is built as before. The file carries a checksum: a
// damaged or cut-off bake is refused with a reason, never handed to Detour.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct NavigationSettings;
struct Vector3;

class NavMeshBake {
public:
    /// The key of a mesh built from `triangles` (three corners each, `walkable` one per triangle) with
    /// `settings`; equal inputs give equal keys on any run.
    static uint64_t Key(const std::vector<Vector3>& triangles, const std::vector<bool>& walkable,
                        const NavigationSettings& settings);
    /// The bake file of `key` in `folder`: "<folder>/<16 hex digits>.navmesh".
    static std::filesystem::path FileOf(const std::filesystem::path& folder, uint64_t key);
    /// The tile data of the bake at `file` if it is whole and made for `key`; none with `error` set
    /// (naming the file and what is wrong) otherwise. A missing file leaves `error` empty.
    static std::optional<std::vector<unsigned char>> Read(const std::filesystem::path& file, uint64_t key,
                                                          std::string& error);
    /// Writes a bake of `data` for `key` (through a temporary file, so a reader never sees half of it).
    static bool Write(const std::filesystem::path& file, uint64_t key, const unsigned char* data, int size,
                      std::string& error);
};

}  // namespace engine
