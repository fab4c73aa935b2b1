#include "game/characters/character_holder_controller.h"

#include "engine/core/random.h"
#include "engine/scene/game_object.h"
#include "game/bodies/gigi_body_behaviour.h"

namespace Game::Scripts::Characters {

using Bodies::GigiBodyBehaviour;
using Models::EnemyParts;

std::vector<engine::Color> CharacterHolderController::ClothesColors() {
    return {{0, 0, 1, 1}, {0, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1},
            {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 0.921568632f, 0.0156862754f, 1},
            {1, 0, 1, 1}};
}

namespace {

/// Draws without replacement: each body takes a random entry of what is left. When the list runs out
/// (more bodies than entries), it starts over from the full list, so every body still gets a value.
template <class T, class Give>
void Distribute(const std::vector<GigiBodyBehaviour*>& bodies, const std::vector<T>& full, Give give) {
    if (full.empty()) return;
    std::vector<T> left = full;
    for (GigiBodyBehaviour* body : bodies) {
        if (left.empty()) left = full;
        int a = engine::Random::Range(0, int(left.size()));
        give(*body, left[size_t(a)]);
        left.erase(left.begin() + a);
    }
}

}  // namespace

void CharacterHolderController::GetEnemyAppearanceSet() {
    std::vector<GigiBodyBehaviour*> bodies;
    for (GigiBodyBehaviour* body : gameObject().GetComponentsInChildren<GigiBodyBehaviour>())
        if (!body->IsPlayer()) bodies.push_back(body);
    if (bodies.empty()) return;

    std::vector<int> hairs;
    for (int i = 0; i < bodies[0]->GetHairSet(); ++i) hairs.push_back(i);
    Distribute(bodies, hairs, [](GigiBodyBehaviour& b, int hair) {
        b.SetBodyPartAppearance(EnemyParts::Hair, hair, engine::Color::White());
    });
    Distribute(bodies, ClothesColors(),
               [](GigiBodyBehaviour& b, engine::Color c) { b.SetBodyPartAppearance(EnemyParts::Top, 0, c); });
    Distribute(bodies, ClothesColors(), [](GigiBodyBehaviour& b, engine::Color c) {
        b.SetBodyPartAppearance(EnemyParts::Bottom, 0, c);
    });
}

}  // namespace Game::Scripts::Characters
