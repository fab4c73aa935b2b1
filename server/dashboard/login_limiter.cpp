/*
 * Keeps failed sign-ins as timestamped rows per address and turns them into a waiting time.
 * RetryAfterSeconds only reads; Failed adds a row and prunes rows of every address that have left
 * the window, and Succeeded deletes the address's rows.
 */
#include "server/dashboard/login_limiter.h"

#include <algorithm>

namespace gmserver {

int64_t LoginLimiter::RetryAfterSeconds(std::string_view address, int64_t nowMs) {
    std::lock_guard lease(db_);
    // Once the oldest failures inside the window leave it, the address is below the limit again.
    Statement select = db_.Prepare(
        "SELECT failed_at FROM admin_login_failures WHERE address = ? AND failed_at > ?"
        " ORDER BY failed_at DESC LIMIT ?");
    select.Bind(1, address).Bind(2, nowMs - kWindowMs).Bind(3, kMaxFailures);
    int64_t count = 0, oldest = 0;
    while (select.Step()) {
        ++count;
        oldest = select.ColumnInt(0);
    }
    if (count < kMaxFailures) return 0;
    // `oldest` is the fifth newest failure, so when it leaves the window only four remain. Adding
    // 999 rounds up: 1500 ms left gives 2 seconds, never a retry that comes too early.
    return std::max<int64_t>(1, (oldest + kWindowMs - nowMs + 999) / 1000);
}

void LoginLimiter::Failed(std::string_view address, int64_t nowMs) {
    std::lock_guard lease(db_);
    Transaction transaction(db_);
    db_.Prepare("DELETE FROM admin_login_failures WHERE failed_at <= ?").Bind(1, nowMs - kWindowMs).Run();
    db_.Prepare("INSERT INTO admin_login_failures(address, failed_at) VALUES(?, ?)")
        .Bind(1, address)
        .Bind(2, nowMs)
        .Run();
    transaction.Commit();
}

void LoginLimiter::Succeeded(std::string_view address) {
    std::lock_guard lease(db_);
    db_.Prepare("DELETE FROM admin_login_failures WHERE address = ?").Bind(1, address).Run();
}

}  // namespace gmserver
