/*
 * Compares the books of acknowledged work with the rows stored under the same players, and sums
 * the differences as lost or duplicated. CompareWithStore goes through the players one by one,
 * checking the player row, progress, session entries and payments, then writes the totals into the
 * summary. Run it once the players have stopped, since it reads their final counts.
 */
#include "server/load/store_check.h"

#include <map>
#include <set>

#include <fmt/format.h>

namespace gmload {

namespace {

// Adds the size of the difference, not just a mark: 3 stored against 5 acknowledged adds 2 to
// lost, 5 against 3 adds 2 to duplicated.
void Compare(int64_t stored, int64_t acknowledged, StoreCheck& check) {
    if (stored < acknowledged) check.lost += acknowledged - stored;
    if (stored > acknowledged) check.duplicated += stored - acknowledged;
}

}  // namespace

StoreCheck CompareWithStore(gmserver::Database& db, int64_t gameId,
                            const std::vector<Acknowledged>& players) {
    StoreCheck check;
    int64_t steps = 0, entries = 0, confirmed = 0, payments = 0, storedPayments = 0;
    for (const Acknowledged& player : players) {
        // Without an acknowledged handshake there is no id to look up and nothing else was sent.
        if (player.playerId == 0) continue;
        gmserver::Statement devices =
            db.Prepare("SELECT COUNT(*) FROM players WHERE game_id = ? AND device_id = ?");
        devices.Bind(1, gameId).Bind(2, std::string_view(player.deviceId));
        // One device must have exactly one player row: none counts as lost, two as one duplicate.
        Compare(devices.Step() ? devices.ColumnInt(0) : 0, 1, check);

        std::map<std::string, int64_t> stored;
        gmserver::Statement totals =
            db.Prepare("SELECT step_name, status, step_count FROM progress_totals WHERE player_id = ?");
        totals.Bind(1, player.playerId);
        while (totals.Step())
            stored[fmt::format("{}/{}", totals.ColumnText(0), totals.ColumnInt(1))] = totals.ColumnInt(2);
        for (const auto& [key, count] : player.progress) {
            // Looking up a missing key yields 0, so the whole count becomes lost. The entry this
            // inserts is skipped by the next loop, as the player has that key.
            Compare(stored[key], count, check);
            steps += count;
        }
        for (const auto& [key, count] : stored)
            if (!player.progress.contains(key)) Compare(count, 0, check);

        std::set<std::string> keys;
        int64_t storedConfirmed = 0;
        gmserver::Statement sessions =
            db.Prepare("SELECT entry_key, confirmed_at IS NOT NULL FROM session_entries WHERE player_id = ?");
        sessions.Bind(1, player.playerId);
        while (sessions.Step()) {
            keys.insert(sessions.ColumnText(0));
            storedConfirmed += sessions.ColumnInt(1);
        }
        for (const std::string& key : player.sessionKeys) check.lost += keys.contains(key) ? 0 : 1;
        // Checked in one direction only: the store may have recorded a confirmation whose answer
        // never reached the player.
        if (storedConfirmed < player.confirmedKeys) check.lost += player.confirmedKeys - storedConfirmed;
        entries += static_cast<int64_t>(player.sessionKeys.size());
        confirmed += player.confirmedKeys;

        gmserver::Statement paid = db.Prepare("SELECT COUNT(*) FROM payments WHERE player_id = ?");
        paid.Bind(1, player.playerId);
        int64_t storedCount = paid.Step() ? paid.ColumnInt(0) : 0;
        Compare(storedCount, static_cast<int64_t>(player.paymentIds.size()), check);
        payments += static_cast<int64_t>(player.paymentIds.size());
        storedPayments += storedCount;
    }
    check.summary = fmt::format(
        "acknowledged and checked in the store: {} progress steps, {} session entries ({} confirmed), "
        "{} payments ({} stored): {} lost, {} duplicated",
        steps, entries, confirmed, payments, storedPayments, check.lost, check.duplicated);
    return check;
}

}  // namespace gmload
