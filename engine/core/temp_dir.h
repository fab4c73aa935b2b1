#pragma once
// The one way the project makes scratch folders (tests, replays, the simulator's runs, benchmarks).
#include <filesystem>
#include <string_view>

namespace engine {

/// A new empty folder named after `name` plus a unique suffix, under `parent` (the system's temporary
/// folder when empty); an empty path when none could be made. The caller removes it.
std::filesystem::path MakeTempDir(std::string_view name, const std::filesystem::path& parent = {});

}  // namespace engine
