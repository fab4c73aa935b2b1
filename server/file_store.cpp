/*
 * File helpers that report failures by throwing: replacing a file in one step, reading a file up
 * to a size limit, and creating a directory.
 */
#include "server/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/core/bounded_file.h"

namespace gmserver {

namespace {

[[noreturn]] void FailErrno(std::string_view what, const std::filesystem::path& path) {
    throw std::runtime_error(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    // The temporary file sits beside the target because rename is atomic only within one file
    // system.
    std::string pattern = path.string() + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp creates the file owner-only, so a secret is never readable by others, not even briefly.
    int fd = ::mkstemp(name.data());
    if (fd < 0) FailErrno("cannot create a temporary file for", path);
    auto cleanup = [&] {
        ::close(fd);
        ::unlink(name.data());
    };
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        // A signal may interrupt the write before any byte is written, so it is tried again; a
        // partial write goes on from `written`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            cleanup();
            FailErrno("cannot write", path);
        }
        written += static_cast<size_t>(n);
    }
    // The mode is set and the data flushed before the rename, so the target's name never points at
    // a half-finished file.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        cleanup();
        FailErrno("cannot finish", path);
    }
    ::close(fd);
    if (::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        FailErrno("cannot replace", path);
    }
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes) {
    std::error_code ignored;
    // The link itself is examined, not its target, so a dangling link is not taken for an absent
    // file.
    if (std::filesystem::symlink_status(path, ignored).type() == std::filesystem::file_type::not_found)
        return std::nullopt;
    std::string error;
    auto text = engine::ReadBoundedFile(path, maxBytes, error);
    if (!text) throw std::runtime_error("cannot read " + error);
    return text;
}

void EnsureDirectory(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return;
    std::filesystem::create_directories(path, error);
    if (error) throw std::runtime_error(fmt::format("cannot create {}: {}", path.string(), error.message()));
    // Reached only for a directory created just now; an existing one keeps its permissions.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
}

}  // namespace gmserver
