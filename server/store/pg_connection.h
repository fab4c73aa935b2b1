#pragma once
// The PostgreSQL side of the store's database, through libpq: what a studio runs once several
// gm-servers share one store.
#include <memory>
#include <string>

#include "server/store/database.h"

namespace gmserver {

/// Connects to `url` (a libpq connection URI). A connection lost to a database restart is opened again at
/// the next transaction or read; the request that met the loss fails and is sent again by its client.
std::unique_ptr<Connection> OpenPostgres(const std::string& url);

/// The store's SQL with `?` and `?N` placeholders, written as PostgreSQL's `$N`.
std::string ToPostgresPlaceholders(std::string_view sql);

}  // namespace gmserver
