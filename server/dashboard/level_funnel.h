#pragma once
// Where players drop off: each level step's players, runs won and lost, median time and how many players
// went no further, from the per-player progress totals.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/database.h"

namespace gmserver {

/// One player's total of one level step and result.
struct LevelTotal {
    int64_t playerId = 0;
    int64_t level = 0;
    /// 1 won, 0 lost.
    int64_t status = 0;
    int64_t runs = 0;
    int64_t seconds = 0;
    int64_t abTestId = 0;
    int64_t abTestGroup = 0;
};

/// The level number of a level step's name ("L001" is 1); none for other steps ("GameStart") and for
/// names that only look like one.
std::optional<int64_t> LevelOfStep(const std::string& stepName);

/// The game's level totals (under the caller's lease).
std::vector<LevelTotal> ReadLevelTotals(Database& db, int64_t gameId);

/// The funnel of the given totals, one entry per level reached, in level order (see API.md).
nlohmann::json LevelFunnel(const std::vector<LevelTotal>& totals);

}  // namespace gmserver
