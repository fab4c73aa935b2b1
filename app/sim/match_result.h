#pragma once
// The line the game logs after every match, and its reader:
//   Level 3 (Glacier) result: won, 41.25 s, upgrade level 2, peak upgrade level 3, 2 eliminated,
//   first contact 12.40 s
// (one line). The level number is the player's level when the match was played, the name the level
// file's name, the times in match seconds; the peak is the highest upgrade level she reached in the match,
// the first contact when an enemy first landed on her ("first contact none" when none did).
#include <optional>
#include <string>
#include <string_view>

namespace app::sim {

struct MatchResult {
    int playerLevel = 0;
    std::string levelName;
    bool won = false;
    double seconds = 0;
    int upgradeLevel = 0;
    int eliminated = 0;
    int peakUpgradeLevel = 0;
    std::optional<double> firstContactSeconds;

    bool operator==(const MatchResult&) const = default;
};

/// Whether the line claims to be a result line (starts "Level " and has ") result: "), whether or not
/// the rest of it is well formed. A claim that does not parse is a fault worth reporting, not noise.
bool LooksLikeResultLine(std::string_view line);

/// Reads one result line; nothing with `error` saying what is wrong with it and quoting it.
std::optional<MatchResult> ParseResultLine(std::string_view line, std::string& error);

}  // namespace app::sim
