#pragma once
// Signed-in dashboard sessions, kept in the store so that every server on one database knows them. The
// token lives only in the browser's cookie; the store keeps its SHA-256.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/database.h"

namespace gmserver {

struct AdminSession {
    int64_t adminId = 0;
    std::string name;
    /// Sent back by the page in X-CSRF-Token with every change.
    std::string csrfToken;
};

struct OpenedSession {
    /// The cookie's value: 32 random bytes as hex.
    std::string token;
    std::string csrfToken;
};

class AdminSessions {
public:
    /// A session ends after this long without a request, and this long after sign-in in any case.
    static constexpr int64_t kIdleMs = 30 * 60 * 1000;
    static constexpr int64_t kLifetimeMs = 12 * 60 * 60 * 1000;

    explicit AdminSessions(Database& db) : db_(db) {}

    OpenedSession Open(int64_t adminId, int64_t nowMs);
    /// The live session of this token (its idle time starts again), or none.
    std::optional<AdminSession> Find(std::string_view token, int64_t nowMs);
    void Close(std::string_view token);

private:
    Database& db_;
};

}  // namespace gmserver
