// bumpa-sim: plays levels many times with the game's bot and shows where the difficulty curve breaks.
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <CLI/CLI.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "app/sim/progress_bar.h"
#include "app/sim/sim_levels.h"
#include "app/sim/sim_runner.h"
#include "app/sim/sim_table.h"
#include "app/sim/svg_chart.h"
#include "engine/resources/resources.h"
#include "game/bot/autoplay_bot.h"

namespace {

std::atomic<bool> gStop{false};

// The handler does no more than set the flag, because very little else may be done inside a signal
// handler. RunPlan is given the same flag through its `stop` argument, and main reads it between
// modes and at the end.
void OnInterrupt(int) {
    gStop = true;
}

// The game executable built beside this one.
std::filesystem::path BumpaBeside() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the game is looked for in the current folder, as "./bumpa".
    return (ec ? std::filesystem::path(".") : self.parent_path()) / "bumpa";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{
        "Plays levels many times with the autoplay bot, headless, and prints a balance table and chart"};
    std::string levelSpec = "all", chart = "bumpa-sim.svg", botSpec = "hungry";
    app::sim::SimPlan plan;
    // hardware_concurrency() may return 0 when the number of cores is unknown, hence the floor of
    // one job.
    plan.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    cli.add_option("--levels", levelSpec, "all (the game's level list) or NAME[,NAME...]")
        ->capture_default_str();
    cli.add_option("--bot", botSpec,
                   "The bot's modes, each played on every level: hungry, fasting (never grows), idle (one "
                   "drag, then stands); several as MODE[,MODE...] draw one curve each")
        ->capture_default_str();
    cli.add_option("--runs", plan.runs, "Runs per level")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    cli.add_option_function<std::string>(
           "--seed",
           [&plan](const std::string& text) {
               // from_chars takes no sign, space or base prefix for an unsigned number and reports
               // overflow. Since it stops at the first character that does not fit, the end must
               // be compared too: "12x" gives 12 but ends before the x, so it is refused.
               auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), plan.seed);
               if (text.empty() || ec != std::errc() || end != text.data() + text.size())
                   throw CLI::ValidationError("--seed", "expected a whole number from 0 to " +
                                                            std::to_string(UINT64_MAX) + ", not '" + text +
                                                            "'");
           },
           "Seed the runs' seeds come from (default 1)")
        ->type_name("S");
    cli.add_option("--jobs", plan.jobs, "Games at a time (default: the number of cores)")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    cli.add_option("--chart", chart, "Where the SVG chart goes")->capture_default_str();
    cli.add_option("--max-frames", plan.maxFrames, "Frames a run may take (1/60 s of game time each)")
        ->check(CLI::Range(1, 2'000'000'000))
        ->capture_default_str();
    cli.add_option("--timeout", plan.timeoutSeconds, "Wall-clock seconds before a run is killed")
        // A range lets NaN through: every comparison with it is false.
        ->check(CLI::Validator(
            [](std::string& text) {
                double v = std::strtod(text.c_str(), nullptr);
                // The test states what must hold, so NaN fails it and falls to the message. Text
                // that strtod cannot read at all gives 0 and is refused by the lower bound.
                return v >= 1.0 && v <= 1e7 ? std::string()
                                            : "expected seconds from 1 to 1e7, not '" + text + "'";
            },
            "[1 - 1e7]"))
        ->capture_default_str();
    try {
        // The handlers below go from special to general. CallForHelp and ValidationError both
        // derive from ParseError, so putting that one first would swallow the other two and turn
        // --help into an error.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ValidationError& e) {
        std::cerr << "bumpa-sim: " << e.what() << "\n";
        return 2;
    } catch (const CLI::ParseError& e) {
        std::cerr << "bumpa-sim: " << e.what() << "\nRun with --help to see the options.\n";
        return 2;
    }

    std::string error;
    // Levels, modes and the game's path are settled before a run starts. A bad request therefore
    // ends with status 2 at once, while status 1 is kept for runs that failed or a chart that was
    // not written.
    auto levels = app::sim::ResolveLevels(levelSpec, engine::Resources::AssetsDirectory(), error);
    if (!levels) {
        std::cerr << "bumpa-sim: --levels: " << error << "\n";
        return 2;
    }
    plan.levels = *levels;
    std::vector<std::string> modes;
    // The <= gives a trailing comma its empty last piece: "idle," has size 5, so after "idle"
    // start is 5 and one more pass hands "" to ParseBotMode. Without a trailing comma start ends
    // at size + 1 and the loop stops.
    for (size_t start = 0; start <= botSpec.size();) {
        size_t comma = std::min(botSpec.find(',', start), botSpec.size());
        std::string mode = botSpec.substr(start, comma - start);
        if (!Game::Scripts::Input::ParseBotMode(mode)) {
            std::cerr << "bumpa-sim: --bot: unknown mode '" << mode << "' (hungry, fasting or idle)\n";
            return 2;
        }
        modes.push_back(mode);
        start = comma + 1;
    }
    plan.bumpa = BumpaBeside().string();
    // Checked once here, since otherwise each run would fail to start for the same reason.
    if (access(plan.bumpa.c_str(), X_OK) != 0) {
        std::cerr << "bumpa-sim: the game is not beside this program (" << plan.bumpa << ")\n";
        return 2;
    }

    // The braces zero the struct, so SA_RESTART is not set and a blocking system call may return
    // early with EINTR when a signal comes.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    auto start = std::chrono::steady_clock::now();
    std::string subtitle = fmt::format("{} runs per level, seed {}", plan.runs, plan.seed);
    std::vector<app::sim::ChartSeries> series;
    size_t failed = 0;
    for (const std::string& mode : modes) {
        // The flag is read before a mode begins, so a mode cut short still gets its table and its
        // curve, and the later ones are skipped.
        if (gStop) break;
        plan.botMode = mode;
        // A new bar for each mode starts its own clock, so the rate and the time left belong to
        // that mode alone.
        app::sim::ProgressBar progress(int(plan.levels.size()), int(plan.levels.size()) * plan.runs,
                                       isatty(STDERR_FILENO) != 0);
        std::vector<app::sim::LevelRuns> results = app::sim::RunPlan(plan, &progress, &gStop);
        // RunPlan has cleared the progress line by now. The flush puts this table out before the
        // next mode's bar starts writing to stderr.
        std::cout << "Balance, bot " << mode << ": " << subtitle << "\n\n"
                  << app::sim::FormatTable(results, "bumpa", mode) << "\n"
                  << std::flush;
        app::sim::ChartSeries one{mode, {}};
        for (const auto& level : results) {
            one.levels.push_back(app::sim::Summarise(level));
            failed += level.failures.size();
        }
        series.push_back(std::move(one));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::ofstream svg(chart, std::ios::binary | std::ios::trunc);
    svg << app::sim::BalanceChartSvg(series, subtitle);
    // Closing comes before the check because buffered text may reach the disk only now. A full
    // disk then shows up as a failed stream, as does a file that could not be opened.
    svg.close();
    if (!svg) {
        std::cerr << "bumpa-sim: cannot write the chart " << chart << "\n";
        return 1;
    }
    std::cerr << fmt::format("{} runs in {:.1f} s ({} at a time); chart: {}\n",
                             plan.levels.size() * size_t(plan.runs) * series.size(), seconds, plan.jobs,
                             chart);
    // 130 is the shell's convention for an interrupt, 128 plus signal number 2. It is tested first
    // because runs that were never played are listed as failures and would otherwise turn the
    // status into 1.
    if (gStop) return 130;
    return failed ? 1 : 0;
}
