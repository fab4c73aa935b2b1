#pragma once
// The balance table as text: one row per level in the order asked, then every failed run.
#include <string>
#include <vector>

#include "app/sim/sim_stats.h"

namespace app::sim {

/// The table of `levels` (one row each, in order), followed by a list of the failed runs with their seeds
/// and how to play one again when there are any. `bumpa` names the game's command in that hint and
/// `botMode` the bot's mode the runs played.
std::string FormatTable(const std::vector<LevelRuns>& levels, const std::string& bumpa = "bumpa",
                        const std::string& botMode = "hungry");

}  // namespace app::sim
