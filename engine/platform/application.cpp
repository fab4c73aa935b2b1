/*
 * Holds the data folder and the version text for the process. The folder is chosen on the first
 * `DataPath` call unless `SetDataPath` came first, and `ForgetPath`, registered with ProcessState,
 * clears it so that it is chosen afresh.
 */
#include "engine/platform/application.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/process_state.h"

#ifndef BUMPA_VERSION
// Used only when the build does not define a version.
#define BUMPA_VERSION "1.0"
#endif

namespace engine {

namespace {
std::string& Path() {
    static std::string path;
    return path;
}
void ForgetPath() {
    Path().clear();
}
const bool kRegistered = ProcessState::Register(&ForgetPath);
}  // namespace

std::string Application::DefaultDataPath() {
    // Relative XDG paths are invalid by the base-directory rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/bumpa";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/bumpa";
    return "bumpa-data";
}

const std::string& Application::DataPath() {
    if (Path().empty()) SetDataPath(DefaultDataPath());
    return Path();
}

void Application::SetDataPath(std::string path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) Log::Error("Cannot create the data folder " + path + ": " + ec.message());
    // Stored even if the folder could not be created, so callers still get a path and later writes
    // may fail.
    Path() = std::move(path);
}

const std::string& Application::Version() {
    static const std::string version = BUMPA_VERSION;
    return version;
}

}  // namespace engine
