/*
 * Opens, finds and closes sign-in sessions in the admin_sessions table, where a row is found by
 * the hash of its token. The token itself leaves this code once, in what Open returns. Find both
 * reads and writes: it deletes a session that has run out and restarts the idle time of a live
 * one. The caller supplies the current time in milliseconds.
 */
#include "server/dashboard/admin_sessions.h"

#include "server/secret_key.h"

namespace gmserver {

namespace {

constexpr size_t kTokenBytes = 32;

// Passes exactly 64 lowercase hex digits, two for each of the 32 bytes; anything else is turned
// away before a hash or a query is spent on it.
bool LooksLikeToken(std::string_view token) {
    if (token.size() != kTokenBytes * 2) return false;
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

Statement& BindToken(Statement& statement, int index, std::string_view token) {
    SecretHash hash = HashSecret(token);
    return statement.BindBlob(index, hash.data(), static_cast<int>(hash.size()));
}

}  // namespace

OpenedSession AdminSessions::Open(int64_t adminId, int64_t nowMs) {
    OpenedSession session{RandomHex(kTokenBytes), RandomHex(kTokenBytes)};
    std::lock_guard lease(db_);
    Transaction transaction(db_);
    // Ended sessions go when a new one starts, so the table holds little more than the live ones.
    db_.Prepare("DELETE FROM admin_sessions WHERE last_used_at <= ? OR created_at <= ?")
        .Bind(1, nowMs - kIdleMs)
        .Bind(2, nowMs - kLifetimeMs)
        .Run();
    Statement insert = db_.Prepare(
        "INSERT INTO admin_sessions(token_hash, admin_id, csrf_token, created_at, last_used_at)"
        " VALUES(?, ?, ?, ?, ?)");
    BindToken(insert, 1, session.token)
        .Bind(2, adminId)
        .Bind(3, std::string_view(session.csrfToken))
        .Bind(4, nowMs)
        .Bind(5, nowMs)
        .Run();
    transaction.Commit();
    return session;
}

std::optional<AdminSession> AdminSessions::Find(std::string_view token, int64_t nowMs) {
    if (!LooksLikeToken(token)) return std::nullopt;
    std::lock_guard lease(db_);
    // The join means that a session whose account row is gone is not found.
    Statement select = db_.Prepare(
        "SELECT s.admin_id, a.name, s.csrf_token, s.created_at, s.last_used_at FROM admin_sessions s"
        " JOIN admin_accounts a ON a.id = s.admin_id WHERE s.token_hash = ?");
    BindToken(select, 1, token);
    if (!select.Step()) return std::nullopt;
    AdminSession session{select.ColumnInt(0), select.ColumnText(1), select.ColumnText(2)};
    // The exact opposite of the test in Open's clean-up: a session last used exactly 1,800,000 ms
    // ago has ended in both. Change the two together.
    bool live = select.ColumnInt(3) > nowMs - kLifetimeMs && select.ColumnInt(4) > nowMs - kIdleMs;
    select.Run();
    if (!live) {
        Statement drop = db_.Prepare("DELETE FROM admin_sessions WHERE token_hash = ?");
        BindToken(drop, 1, token).Run();
        return std::nullopt;
    }
    // created_at is left alone, so steady use cannot carry a session past its lifetime.
    Statement touch = db_.Prepare("UPDATE admin_sessions SET last_used_at = ? WHERE token_hash = ?");
    touch.Bind(1, nowMs);
    BindToken(touch, 2, token).Run();
    return session;
}

void AdminSessions::Close(std::string_view token) {
    if (!LooksLikeToken(token)) return;
    std::lock_guard lease(db_);
    Statement drop = db_.Prepare("DELETE FROM admin_sessions WHERE token_hash = ?");
    BindToken(drop, 1, token).Run();
}

}  // namespace gmserver
