#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdlib>
#include <vector>

namespace fuzzing {

namespace {
std::vector<std::filesystem::path>& Folders() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}
}  // namespace

std::filesystem::path ScratchFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    if (Folders().empty())
        std::atexit([] {
            std::error_code ignored;
            for (const auto& folder : Folders()) std::filesystem::remove_all(folder, ignored);
        });
    Folders().push_back(pattern);
    return pattern;
}

}  // namespace fuzzing
