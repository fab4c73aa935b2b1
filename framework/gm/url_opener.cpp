/*
 * Starts an external program with a URL as its single argument and does not wait for it to finish.
 * Open resolves the program to an executable path, forks twice and reports whether the second fork
 * succeeded. The program name is process-wide state that SetProgram replaces.
 */
#include "framework/gm/url_opener.h"
#include "engine/core/process_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace KestroUtils {

namespace {

constexpr const char* kSystemOpener = "xdg-open";
std::string& Program() {
    static std::string program = kSystemOpener;
    return program;
}
// The + turns the captureless lambda into a plain function pointer.
const bool kRegistered = engine::ProcessState::Register(+[] { Program() = kSystemOpener; });

// Looked up before forking: between fork and exec only async-signal-safe calls are allowed.
std::string Resolve(const std::string& program) {
    // A name containing a slash is taken as a path and not searched for in PATH.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        // Cuts off the entry just taken: "/a:/b" gives "/a", then "/b", then ends the loop.
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        // Empty entries are skipped, although PATH convention reads them as the current directory.
        if (dir.empty()) continue;
        std::string candidate = std::string(dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

void UrlOpener::SetProgram(std::string program) {
    Program() = std::move(program);
}

bool UrlOpener::Open(std::string_view url) {
    std::string program = Resolve(Program());
    if (program.empty()) return false;
    std::string argument(url);
    // The pointers refer to the two strings above, which must stay unchanged until the fork; execv
    // needs the closing null.
    std::vector<char*> argv = {program.data(), argument.data(), nullptr};
    // Two forks: the opener is adopted by init and reaped there, and this process waits only for the
    // short-lived middle child.
    pid_t middle = fork();
    if (middle < 0) return false;
    if (middle == 0) {
        pid_t opener = fork();
        if (opener == 0) {
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit avoids running the parent's exit handlers or
            // flushing its copied stdio buffers.
            _exit(127);
        }
        // The exit code carries the result of the second fork back to the waiting process.
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the middle child is reaped.
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace KestroUtils
