#pragma once
// The game's persistent player model: the table of default stats handed to PlayerStats at start, and
// typed properties over it. The properties work once PlayerStats::Initialize(PlayerData::Stats()) ran.
#include <cstdint>

#include "plugins/stats/types/stat_table.h"

namespace Game::Scripts::Models {

class PlayerData {
public:
    using StatTable = Orvane::Plugins::OrvStats::Models::StatTable;

    static PlayerData& Instance();
    /// The persistent stats in load and save order. The reference lives as long as the process.
    static StatTable& Stats();
    /// An empty table for temporary stats.
    static StatTable& TmpStats();
    /// A fresh copy of the default table (what Stats() holds before anything is loaded).
    static StatTable DefaultStats();

    bool Vibration() const;
    void SetVibration(bool value);
    /// The effects switch.
    bool Sound() const;
    void SetSound(bool value);
    bool Music() const;
    void SetMusic(bool value);
    int32_t CurrencyAmount() const;
    void SetCurrencyAmount(int32_t value);
    int32_t PlayerLevel() const;
    void SetPlayerLevel(int32_t value);
    bool FirstLevelCompleted() const;
    void SetFirstLevelCompleted(bool value);
    int32_t LeaderboardLeagueIndex() const;
    void SetLeaderboardLeagueIndex(int32_t value);
    int32_t LeaderboardPosition() const;
    void SetLeaderboardPosition(int32_t value);
};

}  // namespace Game::Scripts::Models
