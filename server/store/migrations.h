#pragma once
// The store's schema, in versions: a start brings an older database up to the newest version this server
// knows, in one transaction, and refuses a database written by a newer server.
#include <span>
#include <string_view>

#include "server/store/database.h"

namespace gmserver {

/// The schema version this server writes.
int LatestSchemaVersion();

/// Applies the missing versions. Several servers starting on one PostgreSQL database at once take turns.
/// Throws StoreError when the database is newer than this server.
void Migrate(Database& db);

/// Every table, each after the tables it refers to.
std::span<const std::string_view> StoreTables();

}  // namespace gmserver
