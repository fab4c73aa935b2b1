// The game's executable. Until the headless loop and the game scene join, it opens the window on the
// demo scene.
#include <CLI/CLI.hpp>

#include "app/window/demo_scene.h"
#include "app/window/window_app.h"

int main(int argc, char** argv) {
    CLI::App cli{"Bumpa"};
    bumpa::window::WindowOptions options;
    bumpa::window::AddWindowOptions(cli, options);
    CLI11_PARSE(cli, argc, argv);
    return bumpa::window::RunWindowed(options,
                                      [](engine::Runtime& rt) { bumpa::window::BuildDemoScene(rt); });
}
