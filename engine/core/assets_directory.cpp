#include "engine/core/assets_directory.h"

namespace engine {

// BUMPA_ASSETS_DIR is defined for this file alone, so no other translation unit depends on where the
// source tree was checked out.
std::filesystem::path BuiltAssetsDirectory() {
    return BUMPA_ASSETS_DIR;
}

}  // namespace engine
