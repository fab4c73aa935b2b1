#pragma once
// The options of the game in a window.
#include <string>

namespace CLI {
class App;
}

namespace bumpa::window {

struct WindowOptions {
    int width = 540;
    int height = 960;
    /// Write the last frame here as a PNG and exit (with `frames`).
    std::string screenshotPath;
    /// Frames to render before exiting; 0 runs until the window closes.
    int frames = 0;
    /// Print update and render frame-time percentiles at exit.
    bool stats = false;
    bool vsync = true;
    /// Start with the F3 debug view on.
    bool debugView = false;
    /// Start with the debug panel (F1) open on this tab: "options" or "developer"; empty: closed.
    std::string debugPanelTab;
    /// Start with the game's fake cursor shown (for recording videos).
    bool fakeCursor = false;
    int fpsCap = 60;
    std::string title = "Bumpa";
};

/// Adds --window WxH, --screenshot FILE, --stats and --no-vsync to a command line (the frame count is
/// the app's own --frames).
void AddWindowOptions(CLI::App& cli, WindowOptions& options);
/// Reads "540x960"; false when the text is not such a size.
bool ParseWindowSize(const std::string& text, int& width, int& height);

}  // namespace bumpa::window
