/*
 * Copies a whole store into an empty one of either database kind. Both sides are migrated first so
 * that their tables agree, then each table is read row by row and inserted with its original ids.
 * Row counts are compared table by table, and the target commits only after the last one matches.
 * An exception before that rolls the target back.
 */
#include "server/store/copy_store.h"

#include <fmt/format.h>

#include "server/store/migrations.h"

namespace gmserver {

namespace {

// Table names come from StoreTables() only, never from outside, so they may stand in the SQL text.
int64_t Count(Database& db, std::string_view table) {
    Statement select = db.Prepare(fmt::format("SELECT COUNT(*) FROM {}", table));
    return select.Step() ? select.ColumnInt(0) : 0;
}

// Goes by the kind of each value, not the column's declared type, since SQLite may hold different
// kinds in one column.
void CopyValue(const Statement& row, int column, Statement& insert) {
    // Columns count from 0 and parameters from 1, so column 0 fills parameter 1.
    int index = column + 1;
    switch (row.Kind(column)) {
        case ColumnKind::kNull:
            insert.BindNull(index);
            break;
        case ColumnKind::kInteger:
            insert.Bind(index, row.ColumnInt(column));
            break;
        case ColumnKind::kReal:
            insert.Bind(index, row.ColumnDouble(column));
            break;
        case ColumnKind::kText:
            insert.Bind(index, std::string_view(row.ColumnText(column)));
            break;
        case ColumnKind::kBlob: {
            std::string blob = row.ColumnBlob(column);
            insert.BindBlob(index, blob.data(), static_cast<int>(blob.size()));
            break;
        }
    }
}

bool CopyTable(Database& from, Database& to, std::string_view table) {
    Statement select = from.Prepare(fmt::format("SELECT * FROM {}", table));
    std::optional<Statement> insert;
    bool hasId = false;
    while (select.Step()) {
        // The INSERT is built once, from the first row's column names, so values are matched by
        // name even if the two tables order their columns differently. An empty table never gets
        // here and reports no id column.
        if (!insert) {
            std::string columns, values;
            for (int c = 0; c < select.ColumnCount(); ++c) {
                std::string name = select.ColumnName(c);
                hasId = hasId || name == "id";
                columns += fmt::format("{}{}", c ? ", " : "", name);
                values += c ? ", ?" : "?";
            }
            insert.emplace(to.Prepare(fmt::format("INSERT INTO {}({}) VALUES({})", table, columns, values)));
        }
        for (int c = 0; c < select.ColumnCount(); ++c) CopyValue(select, c, *insert);
        insert->Run();
        insert->Reset();
    }
    return hasId;
}

}  // namespace

std::vector<TableCount> CopyStore(Database& from, Database& to) {
    Migrate(from);
    Migrate(to);
    // Never committed: it only holds the source steady while copying, and its destructor rolls it
    // back.
    Transaction reading(from);
    Transaction writing(to);
    for (std::string_view table : StoreTables()) {
        // The meta table is exempt because migrating has already put the schema version there.
        if (table != "meta" && Count(to, table) > 0)
            throw StoreError(
                fmt::format("the target store already holds rows in {}; copy into an empty one", table));
    }
    // The target's own bookkeeping (its schema version) is replaced by the source's, which is the same.
    to.Exec("DELETE FROM meta");
    std::vector<TableCount> counts;
    for (std::string_view table : StoreTables()) {
        bool hasId = CopyTable(from, to, table);
        // With 41 as the highest copied id, the sequence is set to 42; the false argument makes 42
        // itself the next id handed out.
        if (hasId && to.Kind() == Dialect::kPostgres) {
            // Explicit ids leave the identity sequence behind; new rows must start after the copied ones.
            to.Prepare(fmt::format("SELECT setval(pg_get_serial_sequence(?, 'id'), (SELECT COALESCE(MAX(id), "
                                   "0) + 1 FROM {}), "
                                   "false)",
                                   table))
                .Bind(1, std::string_view(table))
                .Run();
        }
        // Both counts run inside the open transactions, so the target's includes the rows not yet
        // committed.
        counts.push_back({std::string(table), Count(from, table), Count(to, table)});
        if (counts.back().from != counts.back().to) {
            throw StoreError(fmt::format("{}: {} rows in the source, {} copied", table, counts.back().from,
                                         counts.back().to));
        }
    }
    writing.Commit();
    return counts;
}

}  // namespace gmserver
