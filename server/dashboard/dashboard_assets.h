#pragma once
// The page's files, read from the assets folder on every request (they are small, and a changed page
// shows without a restart). Only plain names below the folder are served, of the known types.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gmserver {

struct DashboardAsset {
    std::string content;
    std::string contentType;
};

/// The file at the URL path `path` ("/app.js", "/vendor/chart.js") below `root`, or none when the path is
/// not a plain one (segments of A-Z a-z 0-9 . _ -, none starting with a dot), the type is not one the
/// dashboard serves, or there is no such regular file.
std::optional<DashboardAsset> ReadDashboardAsset(const std::filesystem::path& root, std::string_view path);

/// Whether the page may be had without a session: the sign-in page and its own script and style.
bool IsSignInAsset(std::string_view path);

}  // namespace gmserver
