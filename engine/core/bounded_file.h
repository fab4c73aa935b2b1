#pragma once
// The one way this code base reads a whole file: regular files only (a FIFO, a device or a folder is
// refused at once, never waited on) and never more than a cap chosen for the kind of file, so a wrong
// path such as /dev/zero cannot hang the program or fill its memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

/// Caps per kind of file. Generous for what the files hold, small next to the memory of a phone.
namespace file_limits {
inline constexpr size_t kSettings = 64 * 1024;            // GM settings, client-gm.json
inline constexpr size_t kServerConfig = 1024 * 1024;      // the server's game.json
inline constexpr size_t kCertificates = 8 * 1024 * 1024;  // a CA file or the system CA bundle, keys
inline constexpr size_t kDataFile = 32 * 1024 * 1024;     // scenes, levels, templates
inline constexpr size_t kPicture = 32 * 1024 * 1024;      // sprites
}  // namespace file_limits

/// The whole content of `path`, at most `maxBytes` long. On failure returns none and sets `error` to one
/// line naming the file and the reason ("/dev/zero: not a regular file").
std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error);

}  // namespace engine
