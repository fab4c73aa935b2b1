/*
 * Builds the default stat table, keeps the two tables that live as long as the process, and maps
 * typed properties onto PlayerStats by key. PlayerData itself holds no values: a getter asks
 * PlayerStats and a setter hands its value on unchanged. The bool properties use keys that have a
 * BoolStat in the table, the int32_t ones keys that have an IntStat, and the two must be changed
 * together.
 */
#include "game/data/player_data.h"

#include <limits>
#include <memory>

#include "engine/core/process_state.h"
#include "game/data/stat_keys.h"
#include "plugins/stats/player_stats.h"
#include "plugins/stats/types/typed_stats.h"

namespace Game::Scripts::Models {

using namespace Orvane::Plugins::OrvStats::Models;
using Plugins::OrvStats::PlayerStats;

namespace {
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
}

PlayerData& PlayerData::Instance() {
    static PlayerData instance;
    return instance;
}

PlayerData::StatTable PlayerData::DefaultStats() {
    // The table holds shared pointers, so new stats are made on each call; a copied table would
    // share its stats with the original, and a change to one would show in the other.
    return StatTable{
        {StatKeys::CurrencyAmount, std::make_shared<IntStat>(0, kIntMax)},
        {StatKeys::PlayerLevel, std::make_shared<IntStat>(1, kIntMax)},
        {StatKeys::FirstLevelCompleted, std::make_shared<BoolStat>(false)},
        {StatKeys::Vibration, std::make_shared<BoolStat>(true)},
        {StatKeys::Sound, std::make_shared<BoolStat>(true)},
        {StatKeys::Music, std::make_shared<BoolStat>(true)},
        {StatKeys::LeaderboardLeagueTypeIndex, std::make_shared<IntStat>(-1, kIntMax)},
        {StatKeys::LeaderboardPosition, std::make_shared<IntStat>(1, kIntMax)},
    };
}

PlayerData::StatTable& PlayerData::Stats() {
    // Filled on the first call only; later calls return this same table, not new defaults.
    static StatTable stats = DefaultStats();
    return stats;
}

PlayerData::StatTable& PlayerData::TmpStats() {
    static StatTable stats;
    return stats;
}

namespace {
// The tables keep their addresses, which the stat stores hold; only their contents start again.
void ResetTables() {
    // Assigning puts new stat objects into the old table, so a pointer to a single stat taken
    // earlier no longer leads to the one in the table.
    PlayerData::Stats() = PlayerData::DefaultStats();
    PlayerData::TmpStats() = {};
}
// The constant exists to make the call happen during static initialisation. The tables are
// function-local statics built on first use, so they need not exist yet.
const bool kRegistered = engine::ProcessState::Register(&ResetTables);
}  // namespace

bool PlayerData::Vibration() const {
    return PlayerStats::Get<bool>(StatKeys::Vibration);
}
void PlayerData::SetVibration(bool value) {
    PlayerStats::Set<bool>(StatKeys::Vibration, value);
}
bool PlayerData::Sound() const {
    return PlayerStats::Get<bool>(StatKeys::Sound);
}
void PlayerData::SetSound(bool value) {
    PlayerStats::Set<bool>(StatKeys::Sound, value);
}
bool PlayerData::Music() const {
    return PlayerStats::Get<bool>(StatKeys::Music);
}
void PlayerData::SetMusic(bool value) {
    PlayerStats::Set<bool>(StatKeys::Music, value);
}
int32_t PlayerData::CurrencyAmount() const {
    return PlayerStats::Get<int32_t>(StatKeys::CurrencyAmount);
}
// Replaces the amount rather than adding to it: with 20 held, a gain of 5 is passed as 25.
void PlayerData::SetCurrencyAmount(int32_t value) {
    PlayerStats::Set<int32_t>(StatKeys::CurrencyAmount, value);
}
int32_t PlayerData::PlayerLevel() const {
    return PlayerStats::Get<int32_t>(StatKeys::PlayerLevel);
}
void PlayerData::SetPlayerLevel(int32_t value) {
    PlayerStats::Set<int32_t>(StatKeys::PlayerLevel, value);
}
bool PlayerData::FirstLevelCompleted() const {
    return PlayerStats::Get<bool>(StatKeys::FirstLevelCompleted);
}
void PlayerData::SetFirstLevelCompleted(bool value) {
    PlayerStats::Set<bool>(StatKeys::FirstLevelCompleted, value);
}
// The property and its key differ in name: the key is LeaderboardLeagueTypeIndex.
int32_t PlayerData::LeaderboardLeagueIndex() const {
    return PlayerStats::Get<int32_t>(StatKeys::LeaderboardLeagueTypeIndex);
}
void PlayerData::SetLeaderboardLeagueIndex(int32_t value) {
    PlayerStats::Set<int32_t>(StatKeys::LeaderboardLeagueTypeIndex, value);
}
int32_t PlayerData::LeaderboardPosition() const {
    return PlayerStats::Get<int32_t>(StatKeys::LeaderboardPosition);
}
void PlayerData::SetLeaderboardPosition(int32_t value) {
    PlayerStats::Set<int32_t>(StatKeys::LeaderboardPosition, value);
}

}  // namespace Game::Scripts::Models
