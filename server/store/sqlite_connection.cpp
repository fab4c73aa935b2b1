/*
 * Keeps the store in one SQLite file behind the same Connection and StatementBackend interfaces as
 * the PostgreSQL side. Opening creates the file with private permissions, checks that it is a
 * sound database, and only then sets the journal and foreign key modes. Statements wrap SQLite's
 * prepared statements and step through rows as SQLite produces them. They write their change count
 * into a field of the connection, so the connection must outlive its statements.
 */
#include "server/store/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace gmserver {

namespace {

// SQLite leaves the handle null when it could not allocate one, so there is no message to ask for
// in that case.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw StoreError(fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : "out of memory"));
}

class SqliteStatement : public StatementBackend {
public:
    SqliteStatement(sqlite3* db, std::string_view sql, int64_t& changes) : db_(db), changes_(changes) {
        // The length is passed because a string_view need not end in a NUL.
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
            Fail(db_, "preparing a statement");
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void BindInt(int index, int64_t value) override {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "binding");
    }
    void BindDouble(int index, double value) override {
        if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(db_, "binding");
    }
    void BindText(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's buffer may go away
        // before Step.
        if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
            SQLITE_OK) {
            Fail(db_, "binding");
        }
    }
    void BindBlob(int index, const void* data, int size) override {
        if (sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT) != SQLITE_OK) Fail(db_, "binding");
    }
    void BindNull(int index) override {
        if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "binding");
    }

    bool Step() override {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            // The count is taken when the statement finishes, so a write that returns rows has to
            // be stepped until this returns false. After a SELECT, SQLite still reports the count
            // of the last write.
            changes_ = sqlite3_changes(db_);
            return false;
        }
        Fail(db_, "running a statement");
    }
    void Reset() override {
        // The return code only repeats the error of the last Step, which has already been thrown.
        // Resetting keeps the bindings, hence the separate call that sets them back to NULL.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    // A NULL reads as 0 here and in ColumnDouble; Kind tells it from a stored zero.
    int64_t ColumnInt(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double ColumnDouble(int column) const override { return sqlite3_column_double(stmt_, column); }
    std::string ColumnText(int column) const override {
        // The text is fetched before its size, because fetching may convert the value and change
        // its byte count.
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }
    std::string ColumnBlob(int column) const override {
        // SQLite returns a null pointer for an empty blob as well as for NULL; both become an
        // empty string.
        auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }
    // Ask before reading the column in another type, since a conversion leaves SQLite's reported
    // type undefined.
    ColumnKind Kind(int column) const override {
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_INTEGER:
                return ColumnKind::kInteger;
            case SQLITE_FLOAT:
                return ColumnKind::kReal;
            case SQLITE_TEXT:
                return ColumnKind::kText;
            case SQLITE_BLOB:
                return ColumnKind::kBlob;
            default:
                return ColumnKind::kNull;
        }
    }
    int ColumnCount() const override { return sqlite3_column_count(stmt_); }
    std::string ColumnName(int column) const override { return sqlite3_column_name(stmt_, column); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    // Refers to the connection's changes_, where the count outlasts this statement.
    int64_t& changes_;
};

class SqliteConnection : public Connection {
public:
    explicit SqliteConnection(const std::filesystem::path& path) {
        // SQLite would create the file with the umask's mode; the store holds player data, so create it
        // first. A folder or a device in the store's place: say so by name rather than how opening it failed.
        struct stat info {};
        // A missing file makes stat fail, which is fine: the open below creates it.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            throw StoreError(fmt::format("{}: not a regular file", path.string()));
        // The mode applies only when the file is created; an existing store keeps its own. The
        // descriptor is closed before SQLite opens the file, because closing any descriptor of a
        // file drops the process's POSIX locks on it, including SQLite's.
        int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            throw StoreError(
                fmt::format("cannot open or create {}: {}", path.string(), std::strerror(errno)));
        ::close(fd);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK) {
            // A failed open usually still yields a handle. Its message is copied first and the
            // handle then closed, as the destructor will not run.
            std::string message = fmt::format("opening {}: {}", path.string(), sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError(message);
        }
        sqlite3_busy_timeout(db_, 5000);
        // SQLite reads the file only at the first statement; a file that is no database says so here, by
        // name, and so does a damaged one, which would otherwise fail requests and reports one by one later.
        std::string check;
        int rc = sqlite3_exec(
            db_, "PRAGMA quick_check(1)",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                return 0;
            },
            &check, nullptr);
        // Two different failures: an error code means the check could not run, as with a file that
        // is no database, while any text but "ok" describes damage.
        if (rc != SQLITE_OK || check != "ok") {
            std::string message = rc != SQLITE_OK
                                      ? fmt::format("{}: {}", path.string(), sqlite3_errmsg(db_))
                                      : fmt::format("{}: the store is damaged: {}", path.string(), check);
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError(message);
        }
        Exec("PRAGMA journal_mode=WAL");
        // With the write-ahead log, NORMAL syncs less often: a power cut may lose the latest
        // commits but does not corrupt the file.
        Exec("PRAGMA synchronous=NORMAL");
        // SQLite has this off by default and keeps it per connection; without it the schema's
        // REFERENCES clauses would not be enforced.
        Exec("PRAGMA foreign_keys=ON");
    }
    // sqlite3_close refuses while prepared statements remain, so they have to be destroyed first.
    ~SqliteConnection() override { sqlite3_close(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect Kind() const override { return Dialect::kSqlite; }
    std::unique_ptr<StatementBackend> Prepare(std::string_view sql) override {
        return std::make_unique<SqliteStatement>(db_, sql, changes_);
    }
    // Runs several statements separated by semicolons, as the schema versions need, and leaves
    // changes_ as it was.
    void Exec(const char* sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before the free, because the message buffer belongs to SQLite.
            std::string message = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw StoreError(message);
        }
    }
    int64_t Changes() const override { return changes_; }
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not at the first write, after reads have already been made.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() noexcept override {
        // Fails only when SQLite already rolled back on its own; nothing is left to undo then.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    int64_t changes_ = 0;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::filesystem::path& path) {
    return std::make_unique<SqliteConnection>(path);
}

}  // namespace gmserver
