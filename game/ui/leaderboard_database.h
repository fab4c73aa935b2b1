#pragma once
// Names and flags of the competitors: the enemies show a random name and country, the player is "YOU"
// under the flag of the rest of the world.
#include <array>
#include <string>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/ui/sprite.h"
#include "game/ui/country_flags_container.h"

namespace CpiTemplate::KestroFakeLeaderboard::Scripts {

class LeaderboardDatabase : public engine::Component {
public:
    BUMPA_COMPONENT(LeaderboardDatabase)

    static constexpr std::array<const char*, 20> names = {
        "Luke",   "Marianna", "Wilson",     "Annabel", "Marshall", "Dawson",   "Anderson",
        "Jake",   "Ainsley",  "Jacqueline", "Pierre",  "Princess", "Ireland",  "Sam",
        "Maximo", "David",    "Hannah",     "Kristin", "Lia",      "Christine"};
    static constexpr const char* kPlayerName = "YOU";
    static constexpr const char* kPlayerCountryCode = "row";

    /// "YOU" for the player, otherwise one of the names at random (two competitors may share one).
    std::string GetName(bool isPlayer) const;
    /// The player's flag is that of "row"; anybody else gets a random country's. Empty without a container.
    engine::Sprite GetFlag(bool isPlayer) const;

    /// Reserved for the player's own country; nothing sets it yet.
    const std::string& PlayerCountryCode() const { return _playerCountryCode; }

    void Configure(engine::Archive& a) override { a.Field("_countryFlagsContainer", _countryFlagsContainer); }

private:
    engine::Ref<Game::Scripts::Models::Leaderboards::CountryFlagsContainer> _countryFlagsContainer;
    std::string _playerCountryCode;
};

}  // namespace CpiTemplate::KestroFakeLeaderboard::Scripts
