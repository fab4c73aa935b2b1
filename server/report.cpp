/*
 * Lays out player summaries as a fixed-width text table, with helpers that turn seconds and
 * millisecond timestamps into readable text.
 */
#include "server/report.h"

#include <chrono>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace gmserver {

namespace {

// Hours are neither padded nor wrapped into days: 3725 gives 1:02:05 and 90000 gives 25:00:00.
std::string Duration(int64_t seconds) {
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Whole seconds only; the division drops the milliseconds, so 1500 prints as second 1.
std::string Date(int64_t ms) {
    std::chrono::sys_seconds time{std::chrono::seconds(ms / 1000)};
    return fmt::format("{:%Y-%m-%d %H:%M:%S}", time);
}

}  // namespace

std::string FormatReport(const std::vector<PlayerSummary>& players) {
    if (players.empty()) return "No players yet.\n";
    // The column widths here must match those of the row format below, or the headings drift off
    // their values.
    std::string out =
        fmt::format("{:>6}  {:>4}  {:<36}  {:>4}  {:>4}  {:>10}  {:>8}  {:>10}  {:>8}  {:<5}  {}\n", "player",
                    "game", "device", "won", "lost", "level time", "sessions", "play time", "payments",
                    "cell", "last seen (UTC)");
    for (const PlayerSummary& p : players) {
        // Test id 0 means no test and prints a dash; id 3 with group 1 prints 3/1.
        std::string cell = p.abTestId ? fmt::format("{}/{}", p.abTestId, p.abTestGroup) : "-";
        out +=
            fmt::format("{:>6}  {:>4}  {:<36}  {:>4}  {:>4}  {:>10}  {:>8}  {:>10}  {:>8}  {:<5}  {}\n",
                        p.playerId, p.gameId, p.deviceId, p.levelsWon, p.levelsLost, Duration(p.levelSeconds),
                        p.sessions, Duration(p.playSeconds), p.payments, cell, Date(p.lastSeenMs));
    }
    return out;
}

}  // namespace gmserver
