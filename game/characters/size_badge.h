#pragma once
// Beside a character's name label: the character's size as a number on a plate coloured by how it
// compares with the player (green: lighter, she can squash it; amber: as heavy; red: heavier, a jump on it
// bounces off). It also keeps the label just above the character's head in every pose and shot, and
// hides it while its character is squashed or out of play.
#include "engine/animation/animator.h"
#include "engine/math/color.h"
#include "engine/scene/component.h"
#include "framework/ui/kes_world_label.h"

namespace Game::Scripts::Characters {

class CharacterController;

class SizeBadge : public engine::Component {
public:
    BUMPA_COMPONENT(SizeBadge)

    static constexpr engine::Color kLighter{0.18f, 0.75f, 0.36f, 1};
    static constexpr engine::Color kAsHeavy{0.96f, 0.62f, 0.1f, 1};
    static constexpr engine::Color kHeavier{0.93f, 0.24f, 0.32f, 1};
    static constexpr engine::Color kOwn{0.24f, 0.45f, 0.95f, 1};

    /// The plate's colour for a character of `level` seen by a player of `playerLevel`.
    static engine::Color Compare(int level, int playerLevel);

    void Awake() override;
    void LateUpdate() override;

private:
    CharacterController* Player();

    engine::Ref<KestroUI::KesWorldLabel> _label;
    engine::Ref<CharacterController> _owner;
    engine::Ref<CharacterController> _player;
    engine::Ref<engine::Animator> _animator;
    /// Metres between the top of the head bone and the label's foot.
    float _aboveHead = 0.55f;
};

}  // namespace Game::Scripts::Characters
