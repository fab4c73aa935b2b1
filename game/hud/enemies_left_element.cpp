#include "game/hud/enemies_left_element.h"

#include "engine/core/frame_hooks.h"
#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/tween/transform_tweens.h"
#include "framework/ui/kes_world_label.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"

namespace Game::Scripts::UI {

std::string EnemiesLeftElement::Format(int left) {
    return std::to_string(left) + " LEFT";
}

void EnemiesLeftElement::OnDisable() {
    KestroUI::KesWorldLabel::SetReservedTop(0);
}

void EnemiesLeftElement::Update() {
    // The labels and arrows that keep clear of the pill are only drawn, so headless its place is not
    // laid out every frame.
    if (engine::FrameHooks::Drawn())
        if (auto* rect = GetComponent<engine::RectTransform>())
            KestroUI::KesWorldLabel::SetReservedTop(float(engine::Screen::Height()) - rect->ScreenRect().y);
    Controllers::MatchController* match = Behaviours::BumpaLevelBehaviour::CurrentMatch();
    if (!match) return;
    int left = 0;
    for (const engine::Ref<Characters::CharacterController>& enemy : match->Enemies())
        if (enemy.Get() && !enemy->IsEliminated()) ++left;
    if (left == _shown) return;
    bool counted = _shown >= 0;
    _shown = left;
    if (engine::Text* text = _text.Get()) text->SetText(Format(left));
    // A drop in the count is the player's progress: the pill answers it.
    if (counted) {
        engine::Transform& t = transform();
        engine::DoKill(t, true);
        t.SetLocalScale(engine::Vector3::One());
        engine::DoPunchScale(t, engine::Vector3::One() * 0.3f, 0.4f, 6);
    }
}

}  // namespace Game::Scripts::UI
