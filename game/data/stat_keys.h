/*
 * Spells each key once, so that PlayerData's default table and its typed properties cannot drift
 * apart; a new key also needs an entry in that table to have a default.
 */
#pragma once
// The keys of the game's persistent stats.

namespace Game::Scripts::Models {

struct StatKeys {
    static constexpr const char* CurrencyAmount = "CurrencyAmount";
    static constexpr const char* PlayerLevel = "PlayerLevel";
    static constexpr const char* Vibration = "Vibration";
    static constexpr const char* Sound = "Sound";
    static constexpr const char* Music = "Music";
    static constexpr const char* FirstLevelCompleted = "FirstLevelCompleted";
    static constexpr const char* LeaderboardLeagueTypeIndex = "LeaderboardLeagueTypeIndex";
    static constexpr const char* LeaderboardPosition = "LeaderboardPosition";
};

}  // namespace Game::Scripts::Models
