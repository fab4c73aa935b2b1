#pragma once
// gm-load's last step: what the store holds for the simulated players against what the server
// acknowledged to them.
#include <cstdint>
#include <string>
#include <vector>

#include "server/load/load_player.h"
#include "server/store/database.h"

namespace gmload {

struct StoreCheck {
    /// Acknowledged but not in the store.
    int64_t lost = 0;
    /// In the store more often than acknowledged.
    int64_t duplicated = 0;
    std::string summary;
};

StoreCheck CompareWithStore(gmserver::Database& db, int64_t gameId, const std::vector<Acknowledged>& players);

}  // namespace gmload
