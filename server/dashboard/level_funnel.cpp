/*
 * Turns stored step totals into a level-by-level funnel. ReadLevelTotals reads a game's rows and
 * keeps those whose step name LevelOfStep accepts; LevelFunnel groups them by level and player and
 * returns one JSON entry per level, in rising order. The two are separate so that a caller can
 * filter the totals in between, as the test view does for each group.
 */
#include "server/dashboard/level_funnel.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

namespace gmserver {

namespace {

struct PlayerOnStep {
    int64_t won = 0;
    int64_t lost = 0;
    int64_t seconds = 0;
};

// Takes a copy, as it sorts. For an even count the two middle values are averaged and cut to a
// whole number: 10, 20, 25, 40 give 22.
int64_t Median(std::vector<int64_t> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

// Leading zeros do not matter, so "L7" and "L007" are both level 7; "L" alone and "L7b" are none.
std::optional<int64_t> LevelOfStep(const std::string& stepName) {
    // Nine digits at most, so the number always fits.
    if (stepName.size() < 2 || stepName.size() > 10 || stepName[0] != 'L') return std::nullopt;
    int64_t level = 0;
    for (size_t i = 1; i < stepName.size(); ++i) {
        if (stepName[i] < '0' || stepName[i] > '9') return std::nullopt;
        level = level * 10 + (stepName[i] - '0');
    }
    return level;
}

// Takes no lease, so the caller must hold one on `db` while this runs.
std::vector<LevelTotal> ReadLevelTotals(Database& db, int64_t gameId) {
    // The same first test of a level step's name as the report's; LevelOfStep checks the rest.
    Statement select = db.Prepare(
        "SELECT t.player_id, t.step_name, t.status, t.step_count, t.step_duration, p.ab_test_id,"
        " p.ab_test_group FROM progress_totals t JOIN players p ON p.id = t.player_id"
        " WHERE p.game_id = ? AND substr(t.step_name, 1, 1) = 'L'");
    select.Bind(1, gameId);
    std::vector<LevelTotal> out;
    while (select.Step()) {
        std::optional<int64_t> level = LevelOfStep(select.ColumnText(1));
        if (!level) continue;
        out.push_back({select.ColumnInt(0), *level, select.ColumnInt(2), select.ColumnInt(3),
                       select.ColumnInt(4), select.ColumnInt(5), select.ColumnInt(6)});
    }
    return out;
}

nlohmann::json LevelFunnel(const std::vector<LevelTotal>& totals) {
    std::map<int64_t, std::map<int64_t, PlayerOnStep>> levels;  // level → player → their runs
    std::map<int64_t, int64_t> furthest;                        // player → furthest level
    for (const LevelTotal& total : totals) {
        // A player can have several rows for one level, such as one per status, and they are added
        // up here. Status 1 counts as won and any other as lost.
        PlayerOnStep& player = levels[total.level][total.playerId];
        (total.status == 1 ? player.won : player.lost) += total.runs;
        player.seconds += total.seconds;
        int64_t& far = furthest[total.playerId];
        far = std::max(far, total.level);
    }
    std::map<int64_t, int64_t> stopped;
    // Each player is counted at one level only, the furthest they have a row for: with rows for
    // levels 1 and 3 they stopped at 3, whether they won it or not.
    for (const auto& [player, level] : furthest) ++stopped[level];
    nlohmann::json steps = nlohmann::json::array();
    for (const auto& [level, players] : levels) {
        int64_t won = 0, lost = 0, playersWon = 0;
        std::vector<int64_t> seconds;
        for (const auto& [id, player] : players) {
            won += player.won;
            lost += player.lost;
            // Adds 1 for a player with at least one win, while `won` counts all of their winning
            // runs.
            playersWon += player.won > 0;
            seconds.push_back(player.seconds);
        }
        // The name is made from the number, so level 7 is shown as "L007" however its step was
        // stored. Levels without rows get no entry.
        steps.push_back({{"step", fmt::format("L{:03}", level)},
                         {"level", level},
                         {"players", static_cast<int64_t>(players.size())},
                         {"won", won},
                         {"lost", lost},
                         {"playersWon", playersWon},
                         {"medianSeconds", Median(std::move(seconds))},
                         {"stoppedHere", stopped[level]}});
    }
    return steps;
}

}  // namespace gmserver
