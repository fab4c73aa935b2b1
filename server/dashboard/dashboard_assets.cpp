/*
 * Reads one dashboard file from under a root folder and pairs its content with a content type. The
 * path has to pass a strict character check and end in a known extension before the disk is
 * touched. A refused path, an unknown extension and an unreadable file all give the same empty
 * result.
 */
#include "server/dashboard/dashboard_assets.h"

#include <stdexcept>

#include "engine/core/bounded_file.h"
#include "server/file_store.h"

namespace gmserver {

namespace {

struct ContentType {
    std::string_view extension;
    const char* type;
};
constexpr ContentType kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".txt", "text/plain; charset=utf-8"},
    {".md", "text/plain; charset=utf-8"},
};

// Rules out "..", hidden files and anything a file system or a shell would read specially.
bool IsPlainPath(std::string_view path) {
    if (path.size() < 2 || path.size() > 200 || path.front() != '/' || path.back() == '/') return false;
    bool segmentStart = true;
    for (char c : path.substr(1)) {
        if (c == '/') {
            if (segmentStart) return false;
            segmentStart = true;
            continue;
        }
        // A dot passes only inside a segment: "/app.min.js" is fine, while "/../x" and "/.env"
        // fail at their first dot.
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || (c == '.' && !segmentStart);
        if (!allowed) return false;
        segmentStart = false;
    }
    return true;
}

}  // namespace

std::optional<DashboardAsset> ReadDashboardAsset(const std::filesystem::path& root, std::string_view path) {
    if (!IsPlainPath(path)) return std::nullopt;
    const char* type = nullptr;
    // Order does not matter, as no extension in the table is the ending of another. Case does:
    // "/A.PNG" finds no type.
    for (const ContentType& known : kTypes) {
        if (path.ends_with(known.extension)) type = known.type;
    }
    if (!type) return std::nullopt;
    try {
        // The leading slash must go: joining a path that starts with one would discard root and
        // read from the top of the file system.
        auto content = ReadWholeFile(root / path.substr(1), engine::file_limits::kDataFile);
        if (!content) return std::nullopt;
        return DashboardAsset{std::move(*content), type};
    } catch (const std::runtime_error&) {
        return std::nullopt;  // a folder of that name, or a file that cannot be read
    }
}

bool IsSignInAsset(std::string_view path) {
    return path == "/login.html" || path == "/login.js" || path == "/login.css";
}

}  // namespace gmserver
