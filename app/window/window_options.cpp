/*
 * Binds the command-line switches of the game window to the fields of a WindowOptions that the
 * caller owns. The fields are written while CLI11 parses, after AddWindowOptions has returned, so
 * that object must outlive the parse. A switch that is not given leaves its field at the default.
 */
#include "app/window/window_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace bumpa::window {

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion catches trailing text: "540x960" fills three values and passes,
    // "540x960p" fills four and "540x" only two, so both fail.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    // Both limits are inclusive. The outputs are written only after this check, so a rejected text
    // leaves the caller's size as it was.
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

void AddWindowOptions(CLI::App& cli, WindowOptions& o) {
    cli.add_option_function<std::string>(
           "--window",
           [&o](const std::string& v) {
               if (!ParseWindowSize(v, o.width, o.height))
                   throw CLI::ValidationError("--window", "expected WIDTHxHEIGHT, for example 540x960");
           },
           "Window size in points, WIDTHxHEIGHT (default 540x960)")
        ->type_name("WxH");
    cli.add_option("--screenshot", o.screenshotPath, "Write the last frame to this PNG file and exit")
        ->type_name("FILE");
    cli.add_flag("--stats", o.stats, "Print frame-time percentiles (update and render) at exit");
    // The switch is negative but the field positive, so a callback stores false; a plain flag
    // bound to the field would store true.
    cli.add_flag_callback(
        "--no-vsync", [&o] { o.vsync = false; }, "Do not wait for the display's refresh");
    cli.add_flag("--debug-view", o.debugView,
                 "Start with the debug view (F3) on: colliders, navigation mesh, paths");
    cli.add_option("--debug-panel", o.debugPanelTab, "Start with the debug panel (F1) open on this tab")
        ->check(CLI::IsMember({"options", "developer"}))
        ->type_name("TAB");
    cli.add_flag("--fake-cursor", o.fakeCursor,
                 "Show the game's own cursor instead of the system's (K / L switch it, Space swaps back)");
}

}  // namespace bumpa::window
