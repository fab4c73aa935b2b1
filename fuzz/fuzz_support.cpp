/*
 * Makes scratch folders for the fuzz targets and keeps their paths in one process-wide list until
 * exit.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <vector>

#include "engine/core/temp_dir.h"

namespace fuzzing {

namespace {
std::vector<std::filesystem::path>& Folders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}
}  // namespace

std::filesystem::path ScratchFolder(const char* name) {
    std::filesystem::path pattern = engine::MakeTempDir(name);
    if (pattern.empty()) std::abort();
    // Calling Folders() here builds the static list before the handler is registered, so at exit
    // the handler runs before the list is destroyed.
    if (Folders().empty())
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : Folders()) std::filesystem::remove_all(folder, ignored);
        });
    Folders().push_back(pattern);
    return pattern;
}

}  // namespace fuzzing
