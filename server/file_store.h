#pragma once
// Whole-file reads and crash-safe writes with an explicit mode, for the server's settings, keys and certs.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gmserver {

/// Writes through a temporary file in the same folder and renames it into place, so a reader sees the old
/// or the new content, never half of it. The file gets exactly `mode` (0600 for anything secret).
void WriteFileAtomically(const std::filesystem::path& path, std::string_view content, mode_t mode);

/// The whole file, or none when there is no such file. Throws std::runtime_error naming the file when it
/// exists but cannot be read, is not a regular file or is longer than `maxBytes`.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes);

/// Creates the folder (and its parents) when missing; a folder created here is owner-only (0700).
void EnsureDirectory(const std::filesystem::path& path);

}  // namespace gmserver
