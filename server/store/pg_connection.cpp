/*
 * Carries the store's statements to PostgreSQL through libpq, exchanging values as text, apart
 * from blobs, which go out as raw bytes. A statement collects its bound values first; the first
 * Step sends them with the SQL, keeps the whole result in memory, and later Steps only move a row
 * index over it. The connection runs the SQL, turns failures into StoreError, and holds two pieces
 * of shared state: the row count of the last command and whether a transaction is open. That flag
 * decides if a read that met a lost connection may be repeated.
 */
#include "server/store/pg_connection.h"

#include <libpq-fe.h>

#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace gmserver {

namespace {

// Type ids of PostgreSQL's built-in types (pg_type.oid), fixed since long before version 15.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

std::string ErrorText(const PGconn* conn, const PGresult* result) {
    // Without a result, which is how libpq reports that it could not even build one, the reason is
    // kept on the connection instead.
    std::string text = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text.empty() ? "the database gave no reason" : text;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PgConnection;

// Refers to the connection rather than owning it, so it must not outlive it. Step is defined below
// PgConnection because it needs that class complete.
class PgStatement : public StatementBackend {
public:
    PgStatement(PgConnection& connection, std::string sql) : connection_(connection), sql_(std::move(sql)) {}

    void BindInt(int index, int64_t value) override { Set(index, fmt::format("{}", value), false); }
    void BindDouble(int index, double value) override { Set(index, fmt::format("{}", value), false); }
    void BindText(int index, std::string_view text) override { Set(index, std::string(text), false); }
    void BindBlob(int index, const void* data, int size) override {
        Set(index, std::string(static_cast<const char*>(data), static_cast<size_t>(size)), true);
    }
    // The slot is emptied rather than removed, so the parameters after it keep their numbers.
    void BindNull(int index) override {
        Slot(index);
        values_[static_cast<size_t>(index - 1)].reset();
    }

    bool Step() override;
    // Dropping the result is what makes the next Step run the SQL again. The bindings go too, so
    // parameters have to be bound afresh before that.
    void Reset() override {
        result_.reset();
        row_ = -1;
        values_.clear();
        binary_.clear();
    }

    // Parses the text form: "42" gives 42, "t" gives 1, and "42.0" stops at the point and gives
    // 42. A NULL arrives as an empty string, which from_chars rejects, so it throws; check Kind
    // first where NULL is possible.
    int64_t ColumnInt(int column) const override {
        const char* text = Value(column);
        if (text[0] == 't' || text[0] == 'f') return text[0] == 't';  // a boolean
        int64_t value = 0;
        const char* end = text + std::strlen(text);
        auto [at, error] = std::from_chars(text, end, value);
        // A sum of integers comes back as numeric, which prints whole numbers without a fraction.
        if (error != std::errc() || (at != end && *at != '.'))
            throw StoreError(fmt::format("column {} holds no integer", column));
        return value;
    }
    double ColumnDouble(int column) const override {
        double value = 0;
        const char* text = Value(column);
        auto [at, error] = std::from_chars(text, text + std::strlen(text), value);
        if (error != std::errc()) throw StoreError(fmt::format("column {} holds no number", column));
        return value;
    }
    std::string ColumnText(int column) const override {
        return std::string(Value(column), static_cast<size_t>(PQgetlength(Row(), row_, column)));
    }
    // The server sends bytea in its escaped text form, so the bytes must be decoded: \x4142
    // becomes the two bytes "AB". The decoded buffer belongs to libpq and has to be released with
    // PQfreemem.
    std::string ColumnBlob(int column) const override {
        size_t length = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(Value(column)), &length);
        if (!bytes) throw StoreError("out of memory reading a binary column");
        std::string out(reinterpret_cast<const char*>(bytes), length);
        PQfreemem(bytes);
        return out;
    }
    // NULL is tested first because PQftype describes the column, not the value in this row. A SUM
    // over BIGINT is numeric and so reports kReal, though ColumnInt can still read it.
    ColumnKind Kind(int column) const override {
        if (PQgetisnull(Row(), row_, column)) return ColumnKind::kNull;
        switch (PQftype(Row(), column)) {
            case kBoolOid:
            case kInt2Oid:
            case kInt4Oid:
            case kInt8Oid:
                return ColumnKind::kInteger;
            case kFloat4Oid:
            case kFloat8Oid:
            case kNumericOid:
                return ColumnKind::kReal;
            case kByteaOid:
                return ColumnKind::kBlob;
            default:
                return ColumnKind::kText;
        }
    }
    // The columns are known only once the SQL has run, so this is 0 before the first Step.
    int ColumnCount() const override { return result_ ? PQnfields(result_.get()) : 0; }
    std::string ColumnName(int column) const override { return PQfname(Row(), column); }

private:
    // Parameters count from 1. Both vectors grow together, since Run passes them to libpq as
    // parallel arrays; binding 3 first leaves 1 and 2 empty, and they are sent as NULL.
    void Slot(int index) {
        if (index < 1 || index > 999) throw StoreError(fmt::format("no parameter {}", index));
        if (values_.size() < static_cast<size_t>(index)) {
            values_.resize(static_cast<size_t>(index));
            binary_.resize(static_cast<size_t>(index), 0);
        }
    }
    void Set(int index, std::string value, bool binary) {
        Slot(index);
        values_[static_cast<size_t>(index - 1)] = std::move(value);
        binary_[static_cast<size_t>(index - 1)] = binary ? 1 : 0;
    }
    // Guards the column readers: row_ is -1 before the first Step and equals the row count after
    // the last row, and both are refused here.
    const PGresult* Row() const {
        if (!result_ || row_ < 0 || row_ >= PQntuples(result_.get())) throw StoreError("no row to read");
        return result_.get();
    }
    const char* Value(int column) const { return PQgetvalue(Row(), row_, column); }

    PgConnection& connection_;
    std::string sql_;
    // An empty optional stands for SQL NULL, which keeps it apart from an empty string.
    std::vector<std::optional<std::string>> values_;
    std::vector<int> binary_;
    Result result_;
    int row_ = -1;
};

class PgConnection : public Connection {
public:
    explicit PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
        // PQconnectdb returns null only when it cannot allocate; other failures come back as a
        // connection object with a bad status.
        if (!conn_) throw StoreError("cannot reach PostgreSQL: out of memory");
        if (PQstatus(conn_) != CONNECTION_OK) {
            // libpq's message names the host and the reason, never the password.
            std::string reason = ErrorText(conn_, nullptr);
            // The destructor does not run when a constructor throws, so the connection is closed
            // here, after its message has been copied.
            PQfinish(conn_);
            throw StoreError(fmt::format("cannot connect to PostgreSQL: {}", reason));
        }
        Quiet();
    }
    ~PgConnection() override { PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    Dialect Kind() const override { return Dialect::kPostgres; }
    std::unique_ptr<StatementBackend> Prepare(std::string_view sql) override {
        return std::make_unique<PgStatement>(*this, ToPostgresPlaceholders(sql));
    }
    void Exec(const char* sql) override { Check(Result(PQexec(conn_, sql)), "running a statement"); }
    int64_t Changes() const override { return changes_; }
    void Begin() override {
        // The first statement after the database restarted finds the connection gone; BEGIN changes
        // nothing, so it is safe to open the connection again and repeat it.
        Result result(PQexec(conn_, "BEGIN"));
        // Reopen returns false while the connection is still up, so a BEGIN refused for another
        // reason is not repeated and its error reaches Check.
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && Reopen())
            result.reset(PQexec(conn_, "BEGIN"));
        Check(std::move(result), "beginning a transaction");
        inTransaction_ = true;
    }
    void Commit() override {
        // Cleared before the outcome is known, so that a failed COMMIT does not leave later reads
        // marked as part of a transaction.
        inTransaction_ = false;
        Check(Result(PQexec(conn_, "COMMIT")), "committing");
    }
    void Rollback() noexcept override {
        inTransaction_ = false;
        // On a broken connection there is nothing to send: the server discards an open transaction
        // when its session ends.
        if (PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    }

    // The caller owns the returned result, failed or not, and must check its status.
    PGresult* Run(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                  const std::vector<int>& binary) {
        std::vector<const char*> pointers;
        std::vector<int> lengths;
        for (const auto& value : values) {
            // These pointers lead into `values`, which stays unchanged for the whole call, so a
            // second attempt can use them again.
            pointers.push_back(value ? value->data() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
        auto once = [&] {
            // The null type list lets the server infer each parameter's type from the SQL, and the
            // final 0 asks for results as text, which the column readers rely on.
            return PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, pointers.data(),
                                lengths.data(), binary.data(), 0);
        };
        PGresult* result = once();
        // Outside a transaction, a read met a connection lost to a restart: reading again is harmless.
        if (!Succeeded(result) && !inTransaction_ && IsRead(sql) && Reopen()) {
            PQclear(result);
            result = once();
        }
        return result;
    }
    // Takes ownership of the result, so it is freed whether the check passes or throws.
    void Checked(PGresult* result, std::string_view what) { Check(Result(result), what); }

private:
    static bool Succeeded(const PGresult* result) {
        ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    // A plain prefix test: an INSERT with RETURNING also yields rows but does not match, so it is
    // never sent twice.
    static bool IsRead(std::string_view sql) { return sql.starts_with("SELECT"); }

    bool Reopen() {
        if (PQstatus(conn_) == CONNECTION_OK) return false;
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) return false;
        // A reset connection is a new session that has lost its settings, so the message level is
        // set again.
        Quiet();
        return true;
    }
    void Quiet() { PQclear(PQexec(conn_, "SET client_min_messages = warning")); }

    void Check(Result result, std::string_view what) {
        if (!Succeeded(result.get()))
            throw StoreError(fmt::format("{}: {}", what, ErrorText(conn_, result.get())));
        // libpq gives the count as text: "3" after an UPDATE of three rows, and an empty string
        // for commands without a count, such as BEGIN, which sets changes_ to 0.
        const char* tuples = PQcmdTuples(result.get());
        changes_ = tuples[0] ? std::strtoll(tuples, nullptr, 10) : 0;
    }

    PGconn* conn_;
    int64_t changes_ = 0;
    bool inTransaction_ = false;
    friend class PgStatement;
};

bool PgStatement::Step() {
    if (!result_) {
        PGresult* result = connection_.Run(sql_, values_, binary_);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK) {
            connection_.Checked(result, "running a statement");
            // An empty result marks the statement as run. Without it, another Step would find
            // result_ null and execute the write a second time.
            result_.reset(PQmakeEmptyPGresult(nullptr, PGRES_COMMAND_OK));
            return false;
        }
        result_.reset(result);
        // For a statement that returns rows, Changes reports how many came back.
        connection_.changes_ = PQntuples(result);
    }
    // With two rows the index goes 0, 1, 2, and the third call returns false.
    ++row_;
    return row_ < PQntuples(result_.get());
}

}  // namespace

// Turns "a = ? AND b = ?" into "a = $1 AND b = $2", while "?2" becomes "$2" and leaves the counter
// alone.
std::string ToPostgresPlaceholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        // A doubled quote inside a literal flips the flag twice, so 'it''s ?' stays quoted and its
        // question mark is kept.
        if (c == '\'') quoted = !quoted;
        if (c != '?' || quoted) {
            out += c;
            continue;
        }
        size_t digits = i + 1;
        while (digits < sql.size() && std::isdigit(static_cast<unsigned char>(sql[digits]))) ++digits;
        if (digits > i + 1) {
            out += '$';
            out.append(sql.substr(i + 1, digits - i - 1));
            // Stops on the last digit because the loop's own increment moves past it.
            i = digits - 1;
        } else {
            out += fmt::format("${}", ++next);
        }
    }
    return out;
}

std::unique_ptr<Connection> OpenPostgres(const std::string& url) {
    return std::make_unique<PgConnection>(url);
}

}  // namespace gmserver
