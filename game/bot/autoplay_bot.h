#pragma once
// A player that needs no person: it reads the match and puts a finger on the screen through the event
// system, exactly as a touch would, so the game cannot tell it from a person. It runs towards fast food,
// lighter enemies and balls it can burst, keeps away from vegetables, walls and heavier enemies, lifts
// the finger to jump when the ring has locked on to something it can beat, and claims the reward.
// Its other modes measure the levels: one that never grows (how much eating decides a match) and one that
// drags once to start and then rests its finger (whether the enemies come to a player who stands still).
//
// Its choices come from its own generator: the game's generator sees exactly the draws it would see
// with a person playing, so the recorded touches alone replay a run.
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace Game::Scripts::Characters {
class PlayerController;
}
namespace Game::Scripts::Controllers {
class MatchController;
}
namespace Game::Scripts::LevelObjects {
class BaseInteractableBehaviour;
}

namespace Game::Scripts::Input {

enum class BotMode {
    /// Eats fast food, bursts balls and jumps on what it can beat.
    Hungry,
    /// The same, but it steers round all food and leaves balls alone: it never grows.
    Fasting,
    /// One drag to start the match, then the finger rests on the stick's centre: the player stands
    /// still, still running as far as the game can tell, so enemies can jump on her.
    Idle,
};

inline constexpr BotMode kBotModes[] = {BotMode::Hungry, BotMode::Fasting, BotMode::Idle};

/// "hungry", "fasting" or "idle".
std::string_view BotModeName(BotMode mode);
std::optional<BotMode> ParseBotMode(std::string_view name);

class AutoplayBot {
public:
    /// The finger the bot uses (the only one the game reads).
    static constexpr int kPointerId = 0;
    /// Frames between two looks at the match (a tenth of a second at 60 frames a second).
    static constexpr int kThinkInterval = 6;
    /// Heavier enemies closer than this are run away from (metres).
    static constexpr float kThreatRadius = 4.5f;
    /// Vegetables and walls closer than this push the heading away (metres).
    static constexpr float kAvoidRadius = 1.6f;
    /// The fasting bot keeps this far from all food (metres).
    static constexpr float kFastingAvoidRadius = 2.4f;
    /// Frames a press may go without starting the match before the bot lifts and presses again.
    static constexpr int kRetryPress = 30;
    /// A target closer than this is too close for the ring to lock on to (metres); the bot steps back.
    static constexpr float kTooClose = 1.2f;
    static constexpr int kBackOffFrames = 30;
    /// A steered player that covers less than this (metres) in this many frames is stuck somewhere.
    static constexpr float kProgressDistance = 0.5f;
    static constexpr int kProgressFrames = 60;
    /// Frames between the claim button coming up and the tap on it.
    static constexpr int kClaimDelay = 30;
    /// Frames the idle bot's one drag lasts once the match has started.
    static constexpr int kIdleDragFrames = 30;

    explicit AutoplayBot(uint64_t seed, BotMode mode = BotMode::Hungry) : _random(seed), _mode(mode) {}

    /// Called once a frame before the engine's step; `frame` counts from 1.
    void Tick(int frame);

    bool FingerDown() const { return _down; }
    /// The heading the bot steers to on the ground (x, z), unit length or zero.
    engine::Vector2 Heading() const { return _heading; }

private:
    void Play(int frame, Controllers::MatchController& match, Characters::PlayerController& player);
    void PlayIdle(int frame, Controllers::MatchController& match);
    bool TryClaim(int frame);
    engine::Vector2 ChooseHeading(Controllers::MatchController& match, Characters::PlayerController& player);
    engine::Vector2 Wander();
    void CheckProgress(int frame, Characters::PlayerController& player);
    bool ShouldJump(Characters::PlayerController& player) const;
    void Press(engine::Vector2 screen);
    void Drag(engine::Vector2 screen);
    void Lift();
    engine::Vector2 StickCentre() const;

    std::mt19937_64 _random;
    BotMode _mode;
    bool _down = false;
    engine::Vector2 _finger;
    engine::Vector2 _heading;
    engine::Vector2 _wander{0, 1};
    int _wanderUntil = 0;
    int _nextThink = 0;
    /// The frame the claim button is tapped; -1 while it is not up.
    int _claimAt = -1;
    /// Where the player was at the last progress check, and when; a heading that frees a stuck player.
    engine::Vector2 _progressAt;
    int _progressFrame = 0;
    engine::Vector2 _unstick;
    int _unstickUntil = 0;
    int _frame = 0;
    int _pressedAt = 0;
    int _backOffUntil = 0;
    /// The idle bot's frame at which its drag ends and the finger goes back to the centre; -1 before.
    int _idleRestAt = -1;
    /// The items on the platform at the last look, kept to reuse its storage.
    std::vector<LevelObjects::BaseInteractableBehaviour*> _items;
    /// What pushes the heading away at the last look, kept for the same reason.
    struct Hazard {
        engine::Vector2 at;
        float radius, strength;
    };
    std::vector<Hazard> _hazards;
};

}  // namespace Game::Scripts::Input
