/*
 * Turns result lines from the engine log into one printed line a match and a closing summary. The
 * log sink parses a result and holds it in pending_ instead of printing it, since the coins come
 * later; Poll, the next result or Finish then writes it with the coin count of that moment. The
 * constructor hooks two callbacks that hold `this` to the log and to MatchStarted, and the
 * destructor takes both away.
 */
#include "app/play_report.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "plugins/stats/player_stats.h"

namespace app {

namespace {

using Game::Scripts::Controllers::MatchController;
using Game::Scripts::Models::PlayerData;

// Scenes without the stat store (the model viewer) have no coins to tell.
int Coins() {
    return Plugins::OrvStats::PlayerStats::IsInitialized() ? PlayerData::Instance().CurrencyAmount() : 0;
}

int PlayerLevel() {
    return Plugins::OrvStats::PlayerStats::IsInitialized() ? PlayerData::Instance().PlayerLevel() : 0;
}

}  // namespace

std::string FormatMatchLine(int number, const sim::MatchResult& result, int coins) {
    return fmt::format("Match {}: Level {} ({}) {} in {:.2f} s at upgrade level {}; {} coins now", number,
                       result.playerLevel, result.levelName, result.won ? "won" : "lost", result.seconds,
                       result.upgradeLevel, coins);
}

std::string FormatSummary(const PlaySummary& s) {
    return fmt::format("Played {} match{}, won {}; {} coins, level {} reached. The game's data: {}",
                       s.matches, s.matches == 1 ? "" : "es", s.won, s.coins, s.playerLevel,
                       s.dataDirectory.string());
}

PlayReport::PlayReport(std::ostream& out) : out_(out) {
    sink_ = engine::Log::AddSink([this](engine::LogType type, std::string_view text) {
        if (type != engine::LogType::Log || !sim::LooksLikeResultLine(text)) return;
        // WritePending numbers its line with matches_, so a result still waiting goes out before
        // the count rises; otherwise the line of match 1 would read 2.
        WritePending();
        ++matches_;
        std::string error;
        pending_ = sim::ParseResultLine(text, error);
        // A result line that does not parse still counts as played, so later numbers stay in step,
        // but it prints its error at once and adds no win.
        if (!pending_) {
            out_ << "Match " << matches_ << ": " << error << std::endl;
            return;
        }
        if (pending_->won) ++won_;
        // The mark Poll compares with: at 3000 here, the line waits until Coins() is no longer
        // 3000.
        coinsAtResult_ = Coins();
        nextMatchBegan_ = false;
    });
    started_ = MatchController::MatchStarted.Add([this] { nextMatchBegan_ = true; });
}

PlayReport::~PlayReport() {
    engine::Log::RemoveSink(sink_);
    MatchController::MatchStarted.Remove(started_);
}

void PlayReport::Poll() {
    // The game-over panel pays when the player claims; a match that pays nothing shows by the next one.
    if (pending_ && (nextMatchBegan_ || Coins() != coinsAtResult_)) WritePending();
}

void PlayReport::Finish() {
    WritePending();
    out_ << FormatSummary({matches_, won_, Coins(), PlayerLevel(), engine::Preferences::DataDirectory()})
         << std::endl;
}

void PlayReport::WritePending() {
    if (!pending_) return;
    out_ << FormatMatchLine(matches_, *pending_, Coins()) << std::endl;
    pending_.reset();
}

}  // namespace app
