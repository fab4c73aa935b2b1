/*
 * Appends configuration changes to the audit table and reads them back for one game. Neither
 * function opens a transaction, so an entry stands or falls with the one the caller has open.
 */
#include "server/store/audit_log.h"

namespace gmserver {

void WriteAudit(Database& db, int64_t gameId, std::string_view who, const AuditChange& change, int64_t atMs) {
    db.Prepare(
          "INSERT INTO audit_log(game_id, admin_name, changed_at, what, old_value, new_value)"
          " VALUES(?, ?, ?, ?, ?, ?)")
        .Bind(1, gameId)
        .Bind(2, who)
        .Bind(3, atMs)
        .Bind(4, std::string_view(change.what))
        .Bind(5, std::string_view(change.oldValue))
        .Bind(6, std::string_view(change.newValue))
        .Run();
}

std::vector<AuditEntry> ReadAudit(Database& db, int64_t gameId, int64_t limit) {
    // Ordering by id rather than time keeps entries of the same millisecond in a definite order.
    Statement select = db.Prepare(
        "SELECT id, changed_at, admin_name, what, old_value, new_value FROM audit_log WHERE game_id = ?"
        " ORDER BY id DESC LIMIT ?");
    select.Bind(1, gameId).Bind(2, limit);
    std::vector<AuditEntry> out;
    while (select.Step()) {
        // Columns count from 0, unlike parameters, and follow the SELECT list; the inner braces
        // fill the AuditChange.
        out.push_back({select.ColumnInt(0),
                       select.ColumnInt(1),
                       select.ColumnText(2),
                       {select.ColumnText(3), select.ColumnText(4), select.ColumnText(5)}});
    }
    return out;
}

}  // namespace gmserver
