#pragma once
// The one way tests make scratch folders: unique per call (so shuffled tests and parallel runs never
// share one), under the system's temporary folder. The caller removes it.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace testing_support {

/// A new empty folder named after `name`; an empty path when none could be made.
inline std::filesystem::path MakeTempDir(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace testing_support
