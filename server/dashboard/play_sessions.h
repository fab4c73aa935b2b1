#pragma once
// Real play sessions from what the game reports about them. The game reports play time at every pause,
// focus loss and every 30 s of play, so one session leaves many reports behind; a player's reports make
// one session while each follows the one before within `kSessionGapMs`.
#include <cstdint>
#include <map>
#include <string>

#include "server/store/database.h"

namespace gmserver {

/// Ten report intervals: a session survives a short pause (a call, a glance at another app) and a few
/// lost reports, while a player who comes back after five minutes has started a new session.
constexpr int64_t kSessionGapMs = 5 * 60 * 1000;

/// When an entry was made: the server time its key carries ("PLAYER_SECONDS"), which stays right for
/// entries queued offline and sent later. A key that does not parse, or names a time before the player
/// existed or after the entry arrived, gives the time it arrived.
int64_t SessionEntryTimeMs(const std::string& key, int64_t playerCreatedMs, int64_t receivedMs);

struct SessionDay {
    int64_t sessions = 0;
    int64_t players = 0;
    int64_t playSeconds = 0;
};

/// Per UTC day (days since the epoch, from `firstDay` on), the sessions that started that day, the
/// players who started them and their play time. One query for the range; rows are held for one player
/// at a time.
std::map<int64_t, SessionDay> SessionsPerDay(Database& db, int64_t gameId, int64_t firstDay);

}  // namespace gmserver
