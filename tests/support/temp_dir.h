#pragma once
// Tests make scratch folders through the engine's one helper: unique per call (so shuffled tests and
// parallel runs never share one), under the system's temporary folder. The caller removes it.
#include <filesystem>

#include "engine/core/temp_dir.h"

namespace testing_support {

/// A new empty folder named after `name`; an empty path when none could be made.
inline std::filesystem::path MakeTempDir(const char* name) {
    return engine::MakeTempDir(name);
}

}  // namespace testing_support
