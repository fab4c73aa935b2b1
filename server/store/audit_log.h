#pragma once
// Every change made to a game's configuration from outside its code (the dashboard, a changed game.json):
// who, when, what, and the old and new value, each a JSON text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/database.h"

namespace gmserver {

struct AuditChange {
    /// The field as game.json names it (`settings.idfaAuthorizationInterval`, `minClientVersion`, ...).
    std::string what;
    std::string oldValue;
    std::string newValue;
};

struct AuditEntry {
    int64_t id = 0;
    int64_t atMs = 0;
    std::string who;
    AuditChange change;
};

/// Under the caller's lease, inside the transaction that makes the change.
void WriteAudit(Database& db, int64_t gameId, std::string_view who, const AuditChange& change, int64_t atMs);

/// The game's newest `limit` entries, newest first (under the caller's lease).
std::vector<AuditEntry> ReadAudit(Database& db, int64_t gameId, int64_t limit);

}  // namespace gmserver
