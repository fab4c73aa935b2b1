/*
 * Opens the file first and checks the open descriptor, not the path, so type, size and content all
 * belong to the same file. The reported size only picks the first buffer; reading goes on until
 * end of file.
 */
#include "engine/core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace engine {

namespace {

struct Fd {
    int fd;
    // Closes on every return path; the negative descriptor of a failed open is skipped.
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::optional<std::string> ReadBoundedFile(const std::filesystem::path& path, size_t maxBytes,
                                           std::string& error) {
    auto fail = [&](std::string_view why) {
        error = fmt::format("{}: {}", path.string(), why);
        return std::nullopt;
    };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) return fail(std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return fail(fmt::format("larger than the {} bytes allowed", maxBytes));

    // The size may change while reading; read one byte past the cap to notice a file that grew.
    std::string content(static_cast<size_t>(info.st_size) + 1, '\0');
    size_t filled = 0;
    for (;;) {
        if (filled == content.size()) {
            // A full buffer may mean more data. With a cap of 100, a 40-byte file starts with 41
            // bytes; if it grows, the buffer becomes 82, then 101, and filling 101 proves the cap
            // exceeded.
            if (content.size() > maxBytes)
                return fail(fmt::format("larger than the {} bytes allowed", maxBytes));
            content.resize(std::min(content.size() * 2, maxBytes + 1));
        }
        ssize_t n = ::read(file.fd, content.data() + filled, content.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    if (filled > maxBytes) return fail(fmt::format("larger than the {} bytes allowed", maxBytes));
    // Cuts the unused zero bytes; an empty file gives an empty string, not a failure.
    content.resize(filled);
    return content;
}

}  // namespace engine
