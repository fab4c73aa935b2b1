#pragma once
// The dashboard's read-only views, each a JSON answer built from the store (see API.md for the shapes).
// Every call takes its own lease; values that came from players are returned as they were stored.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/game_config.h"
#include "server/store/database.h"

namespace gmserver {

/// The UTC day `day` days after the epoch as "YYYY-MM-DD".
std::string DayText(int64_t day);

/// The region of a language tag ("de-DE" and "de_DE" give "DE", "es-419" gives "419"), or "unknown".
std::string CountryOfLanguage(const std::string& lang);

/// The sum of decimal texts such as "0.99", as decimal text; none when one of them is not a plain decimal
/// of at most 12 whole and 6 fractional digits.
std::optional<std::string> DecimalSum(const std::vector<std::string>& amounts);

struct ViewRange {
    int64_t gameId = 0;
    int64_t nowMs = 0;
    /// The days ending today, oldest first.
    int64_t days = 30;
};

nlohmann::json PlayersView(Database& db, const ViewRange& range);
nlohmann::json SessionsView(Database& db, const ViewRange& range);
nlohmann::json PaymentsView(Database& db, const ViewRange& range);
nlohmann::json DevicesView(Database& db, int64_t gameId);
nlohmann::json FunnelView(Database& db, int64_t gameId);
/// The cells of the running test side by side, each with its players' funnel.
nlohmann::json AbTestView(Database& db, int64_t gameId, const std::optional<AbTest>& test);

}  // namespace gmserver
