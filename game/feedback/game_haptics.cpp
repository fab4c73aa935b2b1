/*
 * Listens to the game's moments and turns some of them into a vibration of fixed strength and
 * length. An elimination that involves the player, for example, asks for strength 0.9 over 90
 * milliseconds, provided the stored switch is on.
 */
#include "game/feedback/game_haptics.h"

#include "engine/audio/haptics.h"
#include "game/data/player_data.h"
#include "game/data/stat_keys.h"
#include "plugins/stats/player_stats.h"

namespace Game::Scripts::Feedback {

namespace {

struct Pulse {
    float strength;
    int milliseconds;
};

/// The vibration of a moment; a zero length for none.
Pulse PulseOf(Moment moment) {
    switch (moment) {
        case Moment::Jumped:
            return {0.35f, 25};
        case Moment::Squashed:
            return {0.6f, 45};
        case Moment::Eliminated:
            return {0.9f, 90};
        case Moment::CoinsCredited:
            return {0.5f, 60};
        default:
            // Moments not listed land here, so a new one stays still until it gets its own case.
            return {0, 0};
    }
}

}  // namespace

void GameHaptics::Awake() {
    GameMoments::Happened.Add(this, &GameHaptics::OnMoment);
}

// The event is static and outlives this component, so the handler has to come off before the
// object goes.
void GameHaptics::OnDestroy() {
    GameMoments::Happened.Remove(this, &GameHaptics::OnMoment);
}

void GameHaptics::OnMoment(Moment moment, const MomentInfo& info) {
    Pulse pulse = PulseOf(moment);
    // The cheap checks come first, so moments without a pulse never reach the stats.
    if (pulse.milliseconds == 0 || !info.involvesPlayer) return;
    // The stat must exist before its value is read through PlayerData.
    if (!Plugins::OrvStats::PlayerStats::HasStat(Models::StatKeys::Vibration)) return;
    if (!Models::PlayerData::Instance().Vibration()) return;  // off: nothing is sent at all
    engine::Haptics::Vibrate(pulse.strength, pulse.milliseconds);
}

}  // namespace Game::Scripts::Feedback
