#include "game/bot/autoplay_bot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/platform/screen.h"
#include "engine/scene/component_cast.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "framework/navigation/nav.h"
#include "game/characters/match_controller.h"
#include "game/characters/player_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/flow/in_game_controller.h"
#include "game/level_objects/base_collectable_behaviour.h"
#include "game/level_objects/base_squishable_behaviour.h"
#include "game/level_objects/spawn_controller.h"
#include "game/ui/game_over_panel.h"

namespace Game::Scripts::Input {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr int kTopUpgradeLevel = 4;

Vector2 Flat(const Vector3& v) {
    return {v.x, v.z};
}

Vector2 Unit(Vector2 v) {
    float m = std::sqrt(v.x * v.x + v.y * v.y);
    return m > 1e-6f ? Vector2{v.x / m, v.y / m} : Vector2{};
}

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Controllers::MatchController* CurrentMatch() {
    auto* inGame = Controllers::InGameController::Instance();
    auto* level =
        inGame ? engine::ComponentCast<Behaviours::BumpaLevelBehaviour>(inGame->CurrentLevel()) : nullptr;
    return level ? level->MatchController() : nullptr;
}

}  // namespace

std::string_view BotModeName(BotMode mode) {
    switch (mode) {
        case BotMode::Hungry:
            return "hungry";
        case BotMode::Fasting:
            return "fasting";
        case BotMode::Idle:
            return "idle";
    }
    return "hungry";
}

std::optional<BotMode> ParseBotMode(std::string_view name) {
    for (BotMode mode : kBotModes)
        if (BotModeName(mode) == name) return mode;
    return std::nullopt;
}

void AutoplayBot::Tick(int frame) {
    _frame = frame;
    if (TryClaim(frame)) return;
    Controllers::MatchController* match = CurrentMatch();
    auto* player = match ? engine::ComponentCast<Characters::PlayerController>(match->Player()) : nullptr;
    if (!match || !player || match->IsEnded() || player->IsEliminated()) {
        if (_down && (!match || match->IsEnded())) Lift();
        return;
    }
    if (_mode == BotMode::Idle)
        PlayIdle(frame, *match);
    else
        Play(frame, *match, *player);
}

void AutoplayBot::PlayIdle(int frame, Controllers::MatchController& match) {
    Vector2 centre = StickCentre();
    if (!_down) {
        if (_idleRestAt < 0) {
            Press(centre);
            std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
            float a = angle(_random);
            _heading = {std::cos(a), std::sin(a)};
        }
        return;
    }
    if (!match.IsStarted()) {
        // As in play: a press made while the level was still fading in reached no stick.
        if (frame - _pressedAt > kRetryPress) {
            Lift();
            return;
        }
        float reach = engine::Screen::Width() * 0.12f;
        Drag({centre.x + _heading.x * reach, centre.y + _heading.y * reach});
        return;
    }
    if (_idleRestAt < 0) _idleRestAt = frame + kIdleDragFrames;
    // Back in the dead zone the player keeps her state, so she stands without having stopped.
    if (frame == _idleRestAt) Drag(centre);
}

bool AutoplayBot::TryClaim(int frame) {
    auto* panels = KestroNavigation::Nav::Panel();
    auto* over = panels ? engine::ComponentCast<UI::GameOverPanel>(panels->ActivePanelView()) : nullptr;
    if (!over || !over->gameObject().ActiveInHierarchy()) {
        _claimAt = -1;
        return false;
    }
    if (_down) {
        Lift();  // the match's finger, or the second half of a tap on the button
        return true;
    }
    engine::Button* claim = over->ClaimButton();
    auto* rect = claim ? claim->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect || !over->IsClaimable()) {
        _claimAt = -1;
        return true;
    }
    // A moment after the button comes up, as a person would; again later if the tap was missed.
    if (_claimAt < 0) _claimAt = frame + kClaimDelay;
    if (frame >= _claimAt) {
        engine::Rect r = rect->ScreenRect();
        Press({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        _claimAt = frame + kClaimDelay;
    }
    return true;
}

void AutoplayBot::Play(int frame, Controllers::MatchController& match, Characters::PlayerController& player) {
    // The match waits for the first drag; after a jump the finger goes down again once the player
    // can be steered.
    bool steerable = !match.IsStarted() || player.InputEnabled();
    if (!steerable) {
        if (_down) Lift();
        return;
    }
    if (frame < _nextThink && _down) return;
    _nextThink = frame + kThinkInterval;
    // A press made while the screen was still covered (the level fading in) reaches no stick: try again.
    if (!match.IsStarted() && _down && frame - _pressedAt > kRetryPress) {
        Lift();
        return;
    }

    if (match.IsStarted() && _down && ShouldJump(player)) {
        Lift();
        return;
    }
    CheckProgress(frame, player);
    _heading = ChooseHeading(match, player);
    Vector2 centre = StickCentre();
    float reach = engine::Screen::Width() * 0.12f;
    if (!_down) {
        Press(centre);
        _nextThink = frame + 1;  // the drag follows on the next frame, as a finger's would
        return;
    }
    Drag({centre.x + _heading.x * reach, centre.y + _heading.y * reach});
}

bool AutoplayBot::ShouldJump(Characters::PlayerController& player) const {
    Characters::IJumpTarget* target = player.CurrentTarget();
    // A burst ball grows the jumper as food does.
    if (_mode == BotMode::Fasting && !dynamic_cast<Characters::CharacterController*>(target)) return false;
    return target && target->CanBeJumpedOn() && target->Level() <= player.Level();
}

Vector2 AutoplayBot::ChooseHeading(Controllers::MatchController& match,
                                   Characters::PlayerController& player) {
    const Vector2 me = Flat(player.transform().Position());
    const int level = player.Level();
    Vector2 best;
    float bestScore = 0;
    bool bestIsJumpTarget = false;
    auto consider = [&](Vector2 at, float weight, bool jumpTarget) {
        Vector2 to{at.x - me.x, at.y - me.y};
        float score = weight / (Length(to) + 1.5f);
        if (score > bestScore) {
            bestScore = score;
            best = to;
            bestIsJumpTarget = jumpTarget;
        }
    };
    std::vector<Hazard>& hazards = _hazards;
    hazards.clear();

    for (Characters::CharacterController* enemy : match.ActiveEnemies()) {
        Vector2 at = Flat(enemy->transform().Position());
        int theirs = enemy->Level();
        if (theirs < level)
            consider(at, 3.0f, true);
        else if (theirs == level)
            consider(at, 0.8f, true);
        else
            hazards.push_back({at, kThreatRadius, 2.5f});
    }
    _items.clear();
    if (auto* spawner = LevelObjects::SpawnController::Instance()) spawner->GetInteractables(true, _items);
    for (LevelObjects::BaseInteractableBehaviour* item : _items) {
        Vector2 at = Flat(item->transform().Position());
        if (auto* food = engine::ComponentCast<LevelObjects::BaseCollectableBehaviour>(item)) {
            bool eats = food->IsBuffer && _mode != BotMode::Fasting;
            if (eats && level < kTopUpgradeLevel)
                consider(at, 1.0f, false);
            else if (!eats)
                // Never eating is the point of fasting: she gives food a wider berth than vegetables get.
                hazards.push_back({at, _mode == BotMode::Fasting ? kFastingAvoidRadius : kAvoidRadius, 1.5f});
        } else if (auto* ball = engine::ComponentCast<LevelObjects::BaseSquishableBehaviour>(item);
                   ball && _mode != BotMode::Fasting) {
            if (ball->CanBeJumpedOn() && ball->Level() <= level) consider(at, 1.2f, true);
        }
    }

    Vector2 heading = bestScore > 0 ? Unit(best) : Wander();
    // The ring locks on to what is ahead, a little way off; a jump target underfoot is never ahead, so
    // step back from it for a moment and come at it again. Food is eaten by touching: run on into it.
    if (bestScore > 0 && bestIsJumpTarget && Length(best) < kTooClose)
        _backOffUntil = _frame + kBackOffFrames;
    if (_frame < _backOffUntil && bestScore > 0) heading = {-heading.x, -heading.y};
    if (_frame < _unstickUntil) heading = _unstick;
    Vector2 push;
    for (const Hazard& h : hazards) {
        Vector2 away{me.x - h.at.x, me.y - h.at.y};
        float d = Length(away);
        if (d >= h.radius || d < 1e-4f) continue;
        Vector2 u = Unit(away);
        // Straight ahead, pushing back only slows her down onto it: turn her to the side it is not on.
        Vector2 side{-heading.y, heading.x};
        if (side.x * u.x + side.y * u.y < 0) side = {-side.x, -side.y};
        float ahead = std::max(0.0f, -(u.x * heading.x + u.y * heading.y));
        float k = h.strength * (h.radius - d) / h.radius;
        push = {push.x + (u.x + side.x * ahead) * k, push.y + (u.y + side.y * ahead) * k};
    }
    return Unit({heading.x + push.x, heading.y + push.y});
}

void AutoplayBot::CheckProgress(int frame, Characters::PlayerController& player) {
    Vector2 at = Flat(player.transform().Position());
    if (frame - _progressFrame < kProgressFrames) return;
    float moved = Length({at.x - _progressAt.x, at.y - _progressAt.y});
    bool running = _down && player.InputEnabled() && frame - _progressFrame < 2 * kProgressFrames;
    // Pressed against a barrier, an obstacle or a crowd: run off somewhere else for a while.
    if (running && moved < kProgressDistance && frame >= _unstickUntil) {
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        float a = angle(_random);
        _unstick = {std::cos(a), std::sin(a)};
        _unstickUntil = frame + kProgressFrames;
    }
    _progressAt = at;
    _progressFrame = frame;
}

Vector2 AutoplayBot::Wander() {
    if (_frame >= _wanderUntil) {
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
        float a = angle(_random);
        _wander = {std::cos(a), std::sin(a)};
        _wanderUntil = _frame + 90;
    }
    return _wander;
}

Vector2 AutoplayBot::StickCentre() const {
    return {engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.3f};
}

void AutoplayBot::Press(Vector2 screen) {
    if (auto* es = engine::EventSystem::current()) es->PointerDown(kPointerId, screen);
    _down = true;
    _pressedAt = _frame;
    _finger = screen;
}

void AutoplayBot::Drag(Vector2 screen) {
    if (auto* es = engine::EventSystem::current()) es->PointerMove(kPointerId, screen);
    _finger = screen;
}

void AutoplayBot::Lift() {
    if (auto* es = engine::EventSystem::current()) es->PointerUp(kPointerId, _finger);
    _down = false;
}

}  // namespace Game::Scripts::Input
