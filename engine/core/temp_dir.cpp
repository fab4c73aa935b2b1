#include "engine/core/temp_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace engine {

std::filesystem::path MakeTempDir(std::string_view name, const std::filesystem::path& parent) {
    std::error_code ec;
    std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path(ec) : parent;
    if (ec) return {};
    // mkdtemp makes the folder atomically with a fresh name, so parallel runs never share one.
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace engine
