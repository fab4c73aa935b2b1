#pragma once
// The values the dashboard may change, each with the kind the client reads it as, and the changes
// themselves: checked against that kind, made in one transaction with their audit row.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/store/database.h"

namespace gmserver {

/// Every changeable value with its kind, bounds, default and current value (GET /api/settings).
nlohmann::json SettingsView(Database& db, int64_t gameId);

/// Sets one value from a body `{"key": ..., "value": ...}` and answers `{"key", "old", "new"}`. Throws
/// DashboardError 400 naming the key when the value does not fit its kind; nothing changes then.
nlohmann::json ChangeSetting(Database& db, int64_t gameId, std::string_view who, const nlohmann::json& body,
                             int64_t nowMs);

/// Sets the running A/B test's cell shares from `{"shares": [...]}`; answers `{"old", "new"}`.
nlohmann::json ChangeAbShares(Database& db, int64_t gameId, std::string_view who, const nlohmann::json& body,
                              int64_t nowMs);

}  // namespace gmserver
