#pragma once
// The leagues a leaderboard is split into: a name, how many compete in it and the progress range that
// places a player there. The game keeps the player's league and position as stats but shows no table; the
// records are configuration that the debug options list.
#include <string>
#include <vector>

#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace CpiTemplate::KestroFakeLeaderboard::Scripts {

struct LeagueRecord {
    std::string LeagueName;
    int PlayerCount = 0;
    int MINProgressAmount = 0;
    int MAXProgressAmount = 0;

    void Configure(engine::Archive& a) {
        a.Field("LeagueName", LeagueName)
            .Field("PlayerCount", PlayerCount)
            .Field("MINProgressAmount", MINProgressAmount)
            .Field("MAXProgressAmount", MAXProgressAmount);
    }
};

class LeagueTableElement : public engine::Component {
public:
    BUMPA_COMPONENT(LeagueTableElement)

    std::vector<LeagueRecord> Leagues;

    void Configure(engine::Archive& a) override { a.Field("Leagues", Leagues); }
};

}  // namespace CpiTemplate::KestroFakeLeaderboard::Scripts
