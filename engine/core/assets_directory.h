#pragma once
// Where this build's shipped content lives (the source tree's assets/ folder).
#include <filesystem>

namespace engine {

/// The build's own assets folder; Resources::AssetsDirectory() starts from it unless told otherwise.
std::filesystem::path BuiltAssetsDirectory();

}  // namespace engine
