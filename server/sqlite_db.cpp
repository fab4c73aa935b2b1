/*
 * Wraps an SQLite connection, its prepared statements and its transactions in objects that release
 * them on destruction. Opening a store checks the path, creates the file, connects and verifies
 * the contents before the object exists. Statements are bound, stepped and read through the
 * connection's handle, so the connection must outlive them. Failing SQLite calls that are checked
 * become SqliteError.
 */
#include "server/sqlite_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace gmserver {

namespace {

// Reads the connection's latest error, so it must run before another call on that connection
// replaces the message.
[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    throw SqliteError(fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed along, so the SQL text needs no terminating zero.
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        Fail(db_, "preparing a statement");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail(db_, "binding");
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) Fail(db_, "binding");
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before the statement runs.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK) {
        Fail(db_, "binding");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::optional<int64_t> value) {
    return value ? Bind(index, *value) : BindNull(index);
}

Statement& Statement::BindBlob(int index, const void* data, int size) {
    if (sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT) != SQLITE_OK) Fail(db_, "binding");
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "binding");
    return *this;
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other result, such as a lock still held after the busy timeout or a broken constraint,
    // ends up as an exception.
    Fail(db_, "running a statement");
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    // Its result only repeats the error of the last step, which Step has already thrown. Resetting
    // keeps the bound values, so they are cleared separately.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int64_t Statement::ColumnInt(int column) const {
    return sqlite3_column_int64(stmt_, column);
}
double Statement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}
bool Statement::ColumnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string Statement::ColumnText(int column) const {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The text is fetched before its size, because fetching may convert the value and change its
    // byte count. A NULL column reads as an empty string; ColumnIsNull tells the two apart.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

std::string Statement::ColumnBlob(int column) const {
    auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

SqliteDb::SqliteDb(const std::filesystem::path& path) : path_(path) {
    // SQLite would create the file with the umask's mode; the store holds player data, so create it first.
    // A folder or a device in the store's place: say so by name rather than how opening it failed.
    struct stat info {};
    // A failing stat is let through: a missing file is created below, and other trouble shows up
    // when opening.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw SqliteError(fmt::format("{}: not a regular file", path.string()));
    // An existing file keeps its contents and its mode; 0600 applies only to a file created here.
    int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SqliteError(fmt::format("cannot open or create {}: {}", path.string(), std::strerror(errno)));
    ::close(fd);
    // No create flag is needed, as the file exists by now; SQLite takes an empty one as a new
    // database.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle, so it is copied before closing. SQLite usually hands
        // out a handle even when opening fails, and the destructor does not run for a constructor
        // that throws, so it is closed here.
        std::string message = fmt::format("opening {}: {}", path.string(), sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message);
    }
    // Waits up to five seconds for another connection's lock. Set before the check below, so that
    // the check waits too.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite reads the file only at the first statement; a file that is no database says so here, by name,
    // and so does a damaged one, which would otherwise fail requests and reports one by one later.
    std::string check;
    // The argument 1 stops after the first problem, so the callback receives either ok or that one
    // finding.
    int rc = sqlite3_exec(
        db_, "PRAGMA quick_check(1)",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) = values[0] ? values[0] : "";
            return 0;
        },
        &check, nullptr);
    if (rc != SQLITE_OK || check != "ok") {
        std::string message = rc != SQLITE_OK
                                  ? fmt::format("{}: {}", path.string(), sqlite3_errmsg(db_))
                                  : fmt::format("{}: the store is damaged: {}", path.string(), check);
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message);
    }
}

SqliteDb::~SqliteDb() {
    sqlite3_close(db_);
}

void SqliteDb::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocates the error text; it is copied first and then freed, and freeing null
        // does nothing.
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

Transaction::Transaction(SqliteDb& db) : db_(db) {
    // Takes the write lock at the start, so a transaction that reads first cannot fail later when
    // it turns to writing.
    db_.Exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            db_.Exec("ROLLBACK");
        } catch (const SqliteError&) {
            // The connection already rolled back on its own; nothing is left to undo.
        }
    }
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Set only after COMMIT succeeded; if that throws, the destructor still tries to roll back.
    done_ = true;
}

}  // namespace gmserver
