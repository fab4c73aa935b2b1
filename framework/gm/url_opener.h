#pragma once
// Opens a URL with the desktop's URL opener (xdg-open). The URL is handed over as one argument of the
// program, never through a shell, so no character in it can change what runs.
#include <string>
#include <string_view>

namespace KestroUtils {

class UrlOpener {
public:
    /// Starts the opener in the background; false when it could not be started.
    static bool Open(std::string_view url);
    /// The program run; a bare name is looked up in PATH. Default "xdg-open".
    static void SetProgram(std::string program);
};

}  // namespace KestroUtils
