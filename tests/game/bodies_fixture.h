#pragma once
// A character template from the assets, instantiated and initialised, with its girl or plain body.
#include <string>

#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"
#include "game/bodies/gigi_body_behaviour.h"
#include "game/bodies/ken_body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/game_components.h"
#include "support/runtime_fixture.h"

namespace testing_support {

class BodyTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
    }
    /// A live copy of the template; the body is initialised with the copy's controller.
    engine::GameObject* Spawn(const std::string& path) {
        engine::GameObject* t = engine::Resources::Load(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return nullptr;
        engine::GameObject* o = engine::Instantiate(*t);
        Step();  // Start runs
        character = o->GetComponent<Game::Scripts::Characters::CharacterController>();
        return o;
    }
    Game::Scripts::Bodies::GigiBodyBehaviour* SpawnGigi(const std::string& path = "Characters/Girl") {
        auto* o = Spawn(path);
        auto* body = o ? o->GetComponentInChildren<Game::Scripts::Bodies::GigiBodyBehaviour>() : nullptr;
        if (body) body->Initialize(character);
        return body;
    }
    Game::Scripts::Characters::CharacterController* character = nullptr;
};

}  // namespace testing_support
