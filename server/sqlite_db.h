#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements with positional binding.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gmserver {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Parameters are 1-based, as in SQL. Each returns *this so a call can chain.
    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::optional<int64_t> value);
    Statement& BindBlob(int index, const void* data, int size);
    Statement& BindNull(int index);

    /// True while a row is ready to read; false once the statement has run to completion.
    bool Step();
    /// Runs a statement that returns no rows.
    void Run();
    /// Makes the statement ready to run again with new values.
    void Reset();

    int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;
    std::string ColumnBlob(int column) const;
    bool ColumnIsNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteDb {
public:
    /// Opens (creating when missing) the database file; a new file is readable by its owner only.
    explicit SqliteDb(const std::filesystem::path& path);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    /// Runs fixed SQL text (schema, pragmas, transactions); never for text that carries outside input.
    void Exec(const char* sql);
    Statement Prepare(std::string_view sql) { return Statement(db_, sql); }
    int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int Changes() const { return sqlite3_changes(db_); }
    const std::filesystem::path& Path() const { return path_; }

private:
    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
};

/// Commits on Commit(), rolls back when it goes out of scope without it (an exception on the way).
class Transaction {
public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    SqliteDb& db_;
    bool done_ = false;
};

}  // namespace gmserver
