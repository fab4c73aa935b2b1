#pragma once
// --summary: what a player watching a terminal wants to know. One line a match, once the game has paid
// its coins:
//   Match 2: Level 2 (Desert) won in 21.20 s at upgrade level 4; 3150 coins now
// and when the run ends (its matches played, Ctrl-C, the window closed):
//   Played 3 matches, won 2; 4350 coins, level 4 reached. The game's data: /home/ana/.local/share/bumpa
// The match lines come from the game's own result lines, so they count what --matches counts.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/sim/match_result.h"
#include "engine/core/event.h"

namespace app {

struct PlaySummary {
    int matches = 0;
    int won = 0;
    int coins = 0;
    int playerLevel = 0;
    std::filesystem::path dataDirectory;
};

std::string FormatMatchLine(int number, const sim::MatchResult& result, int coins);
std::string FormatSummary(const PlaySummary& summary);

class PlayReport {
public:
    /// Watches the log and the matches from now on, writing to `out`.
    explicit PlayReport(std::ostream& out);
    ~PlayReport();
    PlayReport(const PlayReport&) = delete;
    PlayReport& operator=(const PlayReport&) = delete;

    /// Between frames: writes the last match's line once its coins were paid or the next match began.
    void Poll();
    /// Writes a match line still waiting, then the summary.
    void Finish();

private:
    void WritePending();

    std::ostream& out_;
    std::optional<sim::MatchResult> pending_;
    int coinsAtResult_ = 0;
    bool nextMatchBegan_ = false;
    int matches_ = 0;
    int won_ = 0;
    int sink_ = -1;
    engine::EventToken started_;
};

}  // namespace app
