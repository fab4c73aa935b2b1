/*
 * Picks what a leaderboard row displays: a fixed name and country code for the player, random ones
 * for others, with the flag image looked up in the referenced container.
 */
#include "game/ui/leaderboard_database.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace CpiTemplate::KestroFakeLeaderboard::Scripts {

std::string LeaderboardDatabase::GetName(bool isPlayer) const {
    if (isPlayer) return kPlayerName;
    // Range has to leave out its upper bound here: index 20 would be past the end.
    return names[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(names.size())))];
}

engine::Sprite LeaderboardDatabase::GetFlag(bool isPlayer) const {
    auto* container = _countryFlagsContainer.Get();
    if (!container) {
        engine::Log::Error("LeaderboardDatabase has no country flags container");
        return {};
    }
    return container->GetFlag(isPlayer ? kPlayerCountryCode : container->GetRandomCountryCode());
}

}  // namespace CpiTemplate::KestroFakeLeaderboard::Scripts
