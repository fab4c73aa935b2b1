#pragma once
// The real game scene playing one level mid-match, for the benchmarks: the boot, the panels, the level
// loop and the match, with a finger on the stick dragging round a circle through the engine's event
// system. Logs are off while it lives; it leaves the process as it found it.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/runtime/runtime.h"

namespace Game::Scripts::Behaviours {
class BumpaLevelBehaviour;
}

namespace bench {

class MatchWorld {
public:
    /// Boots the game on Levels/Level_<levelName>.json and plays until `matchSeconds` into the match.
    MatchWorld(const std::string& levelName, float matchSeconds);
    ~MatchWorld();
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    /// One frame of 1/60 s: the finger moves on round its circle, then the game steps.
    void Frame();
    void StepSeconds(float seconds);

    engine::Runtime& runtime() { return *runtime_; }
    /// The level in play, or null when the game did not get that far.
    Game::Scripts::Behaviours::BumpaLevelBehaviour* Level() const;
    /// True when the level's match has started and not ended.
    bool MatchRunning() const;

private:
    std::filesystem::path dir_;
    std::unique_ptr<engine::Runtime> runtime_;
    int frame_ = 0;
};

}  // namespace bench
