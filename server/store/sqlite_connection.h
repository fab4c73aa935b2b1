#pragma once
// The SQLite side of the store's database: one file, written by one writer at a time.
#include <filesystem>
#include <memory>

#include "server/store/database.h"

namespace gmserver {

/// Opens (creating when missing) the database file with the write-ahead log on; a new file is readable by
/// its owner only.
std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& path);

}  // namespace gmserver
