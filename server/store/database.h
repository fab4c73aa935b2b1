#pragma once
// The store's database behind one interface, SQLite (a file, the default) or PostgreSQL (a URL): the
// store's statements are written once, with `?` or `?N` placeholders, and every value is bound, never
// pasted into the SQL text.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gmserver {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Dialect { kSqlite, kPostgres };

/// What a column of the current row holds, as far as copying it needs to know.
enum class ColumnKind { kNull, kInteger, kReal, kText, kBlob };

class StatementBackend {
public:
    virtual ~StatementBackend() = default;
    virtual void BindInt(int index, int64_t value) = 0;
    virtual void BindDouble(int index, double value) = 0;
    virtual void BindText(int index, std::string_view text) = 0;
    virtual void BindBlob(int index, const void* data, int size) = 0;
    virtual void BindNull(int index) = 0;
    virtual bool Step() = 0;
    /// Ready to run again; the bound values are cleared.
    virtual void Reset() = 0;
    virtual int64_t ColumnInt(int column) const = 0;
    virtual double ColumnDouble(int column) const = 0;
    virtual std::string ColumnText(int column) const = 0;
    virtual std::string ColumnBlob(int column) const = 0;
    virtual ColumnKind Kind(int column) const = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int column) const = 0;
};

class Statement {
public:
    explicit Statement(std::unique_ptr<StatementBackend> backend) : backend_(std::move(backend)) {}

    /// Parameters are 1-based, as in SQL. Each returns *this so a call can chain.
    Statement& Bind(int index, int64_t value) { return backend_->BindInt(index, value), *this; }
    Statement& Bind(int index, double value) { return backend_->BindDouble(index, value), *this; }
    Statement& Bind(int index, std::string_view text) { return backend_->BindText(index, text), *this; }
    Statement& Bind(int index, std::optional<int64_t> value) {
        return value ? Bind(index, *value) : BindNull(index);
    }
    Statement& BindBlob(int index, const void* data, int size) {
        return backend_->BindBlob(index, data, size), *this;
    }
    Statement& BindNull(int index) { return backend_->BindNull(index), *this; }

    /// True while a row is ready to read; false once the statement has run to completion.
    bool Step() { return backend_->Step(); }
    /// Runs a statement to its end, dropping any rows.
    void Run() {
        while (Step()) {
        }
    }
    /// Makes the statement ready to run again with new values.
    void Reset() { backend_->Reset(); }

    int64_t ColumnInt(int column) const { return backend_->ColumnInt(column); }
    double ColumnDouble(int column) const { return backend_->ColumnDouble(column); }
    std::string ColumnText(int column) const { return backend_->ColumnText(column); }
    std::string ColumnBlob(int column) const { return backend_->ColumnBlob(column); }
    bool ColumnIsNull(int column) const { return backend_->Kind(column) == ColumnKind::kNull; }
    ColumnKind Kind(int column) const { return backend_->Kind(column); }
    int ColumnCount() const { return backend_->ColumnCount(); }
    std::string ColumnName(int column) const { return backend_->ColumnName(column); }

private:
    std::unique_ptr<StatementBackend> backend_;
};

/// One connection to one database. Not thread-safe: its owner serialises the calls.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect Kind() const = 0;
    virtual std::unique_ptr<StatementBackend> Prepare(std::string_view sql) = 0;
    /// Runs fixed SQL text (schema, pragmas); never for text that carries outside input.
    virtual void Exec(const char* sql) = 0;
    /// Rows changed by the last statement that ran to its end.
    virtual int64_t Changes() const = 0;
    /// A write transaction: SQLite takes the write lock at once, so two writers never deadlock midway.
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    /// Never throws: a connection that is already gone has nothing left to undo.
    virtual void Rollback() noexcept = 0;
};

/// `location` is an SQLite file path, or a `postgresql://` (or `postgres://`) URL for libpq.
bool IsPostgresUrl(std::string_view location);

/// A database and its connections. Used from several threads, each call runs under a lease
/// (`std::lock_guard lease(db)`), which lends this thread a connection of its own until it ends: SQLite
/// has one connection (one writer at a time anyway), PostgreSQL a few, opened as requests need them, so
/// that one server's requests wait on each other only when they touch the same rows.
class Database {
public:
    explicit Database(const std::string& location);
    explicit Database(std::unique_ptr<Connection> connection);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Dialect Kind() const { return connections_.front()->Kind(); }
    Statement Prepare(std::string_view sql) { return Statement(Current().Prepare(sql)); }
    void Exec(const char* sql) { Current().Exec(sql); }
    int64_t Changes() { return Current().Changes(); }
    /// Where the store is, for messages: the file, or the URL without its user and password.
    std::string Name() const;
    /// The connection of this thread's lease (without one, the first connection).
    Connection& Raw() { return Current(); }

    /// Takes a connection for this thread, waiting while all are lent; throws StoreError when a new
    /// one cannot be opened.
    void lock();
    void unlock();

private:
    Connection& Current();

    std::string location_;
    size_t capacity_ = 1;
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Connection*> idle_;
};

/// Commits on Commit(), rolls back when it goes out of scope without it (an exception on the way).
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.Raw().Begin(); }
    ~Transaction() {
        if (!done_) db_.Raw().Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        db_.Raw().Commit();
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace gmserver
