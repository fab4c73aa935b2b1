#pragma once
// The one component the game plays its sounds through, by name: the effect of each moment of play, the
// match's end, the stick, and the music of the level that is loaded. The stored "Sound" and "Music"
// switches decide what is heard and apply the frame they change. Without an audio device it stays silent.
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/scene/component.h"
#include "game/data/game_moments.h"

namespace KestroNavigation {
class PopupManager;
}

namespace Game::Scripts::Feedback {

class GameSounds : public engine::Component {
public:
    BUMPA_COMPONENT(GameSounds)

    /// The player's effects leave headroom, so that several at once over the music do not clip; enemies'
    /// moments play quieter still.
    static constexpr float kPlayerVolume = 0.6f;
    static constexpr float kEnemyVolume = 0.3f;
    /// A burst's coins and the match's last blows overlap the most: they play softer each.
    static constexpr float kCoinVolume = 0.3f;
    static constexpr float kJingleVolume = 0.45f;
    /// The coins of one reward rise this many semitones each, up to an octave.
    static constexpr float kCoinStep = 0.5f;

    /// Plays the sound registered under `name` (a file name of assets/sounds without extension).
    static void Play(const std::string& name, const engine::SoundPlayOptions& options = {});
    /// The sound a moment plays; empty for none.
    static const char* SoundOf(Moment moment);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnMoment(Moment moment, const MomentInfo& info);
    void OnMatchEnded(bool success);
    void OnPressed(bool pressed);
    void OnGameStarted();
    void OnPopupOpening(std::string contentType);
    void ApplySwitches();

    engine::Ref<KestroNavigation::PopupManager> _popups;
};

}  // namespace Game::Scripts::Feedback
