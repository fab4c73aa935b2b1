#include "server/store/database.h"

#include "server/store/pg_connection.h"
#include "server/store/sqlite_connection.h"

namespace gmserver {

bool IsPostgresUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

Database::Database(const std::string& location)
    : connection_(IsPostgresUrl(location) ? OpenPostgres(location) : OpenSqlite(location)) {}

}  // namespace gmserver
