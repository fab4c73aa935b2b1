/*
 * Subscribes to static game events and maps each to a named sound played through the engine's
 * audio. Moments pass through SoundOf and OnMoment, which pick the name, volume and pitch; the end
 * of a match goes straight to Play with its own volume. The popup manager and the level's music
 * are picked up when a game starts. The stored switches are copied to the audio channels every
 * frame.
 */
#include "game/feedback/game_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/resources.h"
#include "framework/navigation/nav.h"
#include "framework/navigation/popup_manager.h"
#include "game/characters/match_controller.h"
#include "game/data/player_data.h"
#include "game/data/stat_keys.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/input/input_controller.h"
#include "plugins/stats/player_stats.h"

namespace Game::Scripts::Feedback {

using engine::Audio;
using engine::AudioChannel;

void GameSounds::Play(const std::string& name, const engine::SoundPlayOptions& options) {
    Audio::Play(name, options);
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new moment; the return after it covers values outside the enum.
const char* GameSounds::SoundOf(Moment moment) {
    switch (moment) {
        case Moment::AteFastFood:
            return "eat_food";
        case Moment::AteVegetable:
            return "eat_vegetable";
        case Moment::Grew:
            return "grow";
        case Moment::Shrank:
            return "shrink";
        case Moment::Jumped:
            return "jump";
        case Moment::Landed:
            return "land";
        case Moment::Squashed:
            return "squash";
        case Moment::BouncedOff:
            return "bounce_off";
        case Moment::Eliminated:
            return "eliminated";
        case Moment::CoinArrived:
            return "coin";
        case Moment::CoinsCredited:
            // Silent here because the coins already sound one by one through CoinArrived.
            return "";
        case Moment::ButtonClicked:
            return "button";
        case Moment::PopupOpened:
            return "popup_open";
        case Moment::StickPressed:
            return "joystick_press";
    }
    return "";
}

// The jump sound stands in for the whole library: if its name is known, the folder is not loaded
// again.
void GameSounds::Awake() {
    // The library is the process's: a second game scene finds it loaded.
    if (!Audio::IsKnown(SoundOf(Moment::Jumped)))
        Audio::LoadFolder(engine::Resources::AssetsDirectory() / "sounds");
    // Applied before the handlers are added, so the first sound already meets the stored switches
    // if the stats are there.
    ApplySwitches();
    GameMoments::Happened.Add(this, &GameSounds::OnMoment);
    Controllers::MatchController::MatchEnded.Add(this, &GameSounds::OnMatchEnded);
    Controllers::InputController::Pressed.Add(this, &GameSounds::OnPressed);
    Controllers::InGameController::GameStarted.Add(this, &GameSounds::OnGameStarted);
}

// Mirrors Awake, as the static events would otherwise keep calling a destroyed component. The
// popup manager may be gone first, which the reference reports as null.
void GameSounds::OnDestroy() {
    GameMoments::Happened.Remove(this, &GameSounds::OnMoment);
    Controllers::MatchController::MatchEnded.Remove(this, &GameSounds::OnMatchEnded);
    Controllers::InputController::Pressed.Remove(this, &GameSounds::OnPressed);
    Controllers::InGameController::GameStarted.Remove(this, &GameSounds::OnGameStarted);
    if (auto* popups = _popups.Get()) popups->Opening.Remove(this, &GameSounds::OnPopupOpening);
}

void GameSounds::Update() {
    ApplySwitches();
}

void GameSounds::ApplySwitches() {
    using Models::StatKeys;
    using Plugins::OrvStats::PlayerStats;
    // Read every frame, so a switch flipped anywhere (the debug panel, a cleared store) is heard at once.
    if (!PlayerStats::HasStat(StatKeys::Sound) || !PlayerStats::HasStat(StatKeys::Music)) return;
    // Reached only when both stats exist; if one is missing, both channels keep their current
    // state.
    Models::PlayerData& data = Models::PlayerData::Instance();
    // The channel is written only when its state differs from the stored one, so a frame without a
    // change costs just the comparison.
    if (bool on = data.Sound(); on != Audio::Enabled(AudioChannel::Effects))
        Audio::SetEnabled(AudioChannel::Effects, on);
    if (bool on = data.Music(); on != Audio::Enabled(AudioChannel::Music))
        Audio::SetEnabled(AudioChannel::Music, on);
}

void GameSounds::OnMoment(Moment moment, const MomentInfo& info) {
    const char* name = SoundOf(moment);
    if (!*name) return;
    engine::SoundPlayOptions options;
    options.volume = info.involvesPlayer ? kPlayerVolume : kEnemyVolume;
    // Twelve semitones double the frequency, hence exp2 of semitones over 12. Coin 0 plays at
    // pitch 1, coin 12 is 6 semitones up at about 1.41, and from coin 24 on the pitch stays at 2.
    if (moment == Moment::CoinArrived) {
        // A rising run, so the burst is heard as a count; a small drift keeps the steps from sounding cut.
        options.pitch = std::exp2(std::min(float(info.index) * kCoinStep, 12.0f) / 12.0f);
        options.pitchVariation = 0.1f;
        // Replaces the volume chosen above, so coins sound equally loud whoever is involved.
        options.volume = kCoinVolume;
    }
    Play(name, options);
}

void GameSounds::OnMatchEnded(bool success) {
    // A pitch variation of 0 makes the jingle play at the same pitch each time.
    Play(success ? "level_won" : "level_lost", {.volume = kJingleVolume, .pitchVariation = 0});
}

void GameSounds::OnPressed(bool pressed) {
    // Only the press sounds, not the release. OnMoment is called directly instead of raising the
    // shared event, so other listeners such as the haptics do not hear of it.
    if (pressed) OnMoment(Moment::StickPressed, {});
}

void GameSounds::OnGameStarted() {
    auto* popups = KestroNavigation::Nav::Popup();
    // Games can start repeatedly with the same manager, and adding the handler again would double
    // the sound. When the manager has changed, the handler moves from the old one, if it still
    // lives, to the new.
    if (popups && popups != _popups.Get()) {
        if (auto* before = _popups.Get()) before->Opening.Remove(this, &GameSounds::OnPopupOpening);
        popups->Opening.Add(this, &GameSounds::OnPopupOpening);
        _popups = engine::Ref<KestroNavigation::PopupManager>(popups);
    }
    auto* game = Controllers::InGameController::Instance();
    auto* level = game ? dynamic_cast<Behaviours::BumpaLevelBehaviour*>(game->CurrentLevel()) : nullptr;
    // A level that names no track leaves the current music playing.
    if (level && !level->Music().empty()) Audio::PlayMusic(level->Music());
}

void GameSounds::OnPopupOpening(std::string) {
    OnMoment(Moment::PopupOpened, {});
}

}  // namespace Game::Scripts::Feedback
