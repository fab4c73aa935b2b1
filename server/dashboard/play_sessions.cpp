#include "server/dashboard/play_sessions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <vector>

namespace gmserver {

namespace {

constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

struct Report {
    int64_t atMs = 0;
    int64_t seconds = 0;
};

std::optional<int64_t> WholeNumber(std::string_view text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || text[0] == '-')
        return std::nullopt;
    return value;
}

// Adds one player's sessions to `days`; `reports` are that player's reports in any order.
void AddSessions(std::vector<Report>& reports, int64_t firstDay, std::map<int64_t, SessionDay>& days) {
    std::sort(reports.begin(), reports.end(),
              [](const Report& a, const Report& b) { return a.atMs < b.atMs; });
    std::set<int64_t> started;  // the days this player started a session on
    int64_t day = 0, lastMs = 0;
    bool open = false;
    for (const Report& report : reports) {
        if (!open || report.atMs - lastMs > kSessionGapMs) {
            open = true;
            day = report.atMs / kDayMs;
            if (day >= firstDay) {
                ++days[day].sessions;
                started.insert(day);
            }
        }
        lastMs = report.atMs;
        // A session that began before the range was read only to see where it ends.
        if (day >= firstDay) days[day].playSeconds += std::max<int64_t>(0, report.seconds);
    }
    for (int64_t startDay : started) ++days[startDay].players;
    reports.clear();
}

}  // namespace

int64_t SessionEntryTimeMs(const std::string& key, int64_t playerCreatedMs, int64_t receivedMs) {
    size_t cut = key.rfind('_');
    if (cut == std::string::npos || cut == 0 || !WholeNumber(std::string_view(key).substr(0, cut)))
        return receivedMs;
    std::optional<int64_t> seconds = WholeNumber(std::string_view(key).substr(cut + 1));
    // The key is whole seconds, so an entry made in the player's first second may name a time just
    // before the handshake stored the player.
    if (!seconds || *seconds > receivedMs / 1000 || *seconds < playerCreatedMs / 1000) return receivedMs;
    return std::min(*seconds * 1000, receivedMs);
}

std::map<int64_t, SessionDay> SessionsPerDay(Database& db, int64_t gameId, int64_t firstDay) {
    // A report arrives after it was made, so every report made in the range (or just before it, where a
    // session that runs into the range may begin) arrived after this.
    int64_t fromMs = firstDay * kDayMs - kSessionGapMs;
    std::map<int64_t, SessionDay> days;
    std::lock_guard lease(db);
    Statement select = db.Prepare(R"sql(
SELECT s.player_id, s.entry_key, p.created_at, s.received_at, s.duration FROM session_entries s
  JOIN players p ON p.id = s.player_id WHERE s.game_id = ?1 AND s.received_at >= ?2
UNION ALL SELECT l.player_id, NULL, p.created_at, l.received_at, l.duration FROM legacy_sessions l
  JOIN players p ON p.id = l.player_id WHERE p.game_id = ?1 AND l.received_at >= ?2
ORDER BY 1)sql");
    select.Bind(1, gameId).Bind(2, fromMs);
    std::vector<Report> reports;
    int64_t player = 0;
    while (select.Step()) {
        if (select.ColumnInt(0) != player) AddSessions(reports, firstDay, days);
        player = select.ColumnInt(0);
        int64_t received = select.ColumnInt(3);
        // Legacy reports are sent as they are made, so their arrival is their time.
        int64_t at = select.ColumnIsNull(1)
                         ? received
                         : SessionEntryTimeMs(select.ColumnText(1), select.ColumnInt(2), received);
        if (at >= fromMs) reports.push_back({at, select.ColumnInt(4)});
    }
    AddSessions(reports, firstDay, days);
    return days;
}

}  // namespace gmserver
