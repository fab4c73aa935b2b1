#pragma once
// Moves a studio's store from one database to another (SQLite to PostgreSQL, or back), row for row.
#include <cstdint>
#include <string>
#include <vector>

#include "server/store/database.h"

namespace gmserver {

struct TableCount {
    std::string table;
    int64_t from = 0;
    int64_t to = 0;
};

/// Brings both stores to the latest schema and copies every row of `from` into `to`, which must hold no
/// rows yet, in one transaction: ids are kept, so every reference stays right. The source's write lock
/// is held meanwhile, so nothing a running server stores on it is left behind. Returns the rows per
/// table in both; throws StoreError (and `to` keeps nothing) when a count differs.
std::vector<TableCount> CopyStore(Database& from, Database& to);

}  // namespace gmserver
