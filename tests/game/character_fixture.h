#pragma once
// Characters built in code for the character tests: a stand-in body that records what it is told and
// squashes for a fixed time, the points a template configures, a platform to land on and, for the
// player, a target detector and a stick.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween_manager.h"
#include "game/bodies/body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/characters/match_controller.h"
#include "support/configure_fields.h"
#include "support/runtime_fixture.h"

namespace character_testing {

using engine::GameObject;
using engine::Vector3;

/// Squashes for `squishSeconds` of game time; records every command.
class StandInBody : public Game::Scripts::Bodies::BodyBehaviour {
public:
    BUMPA_COMPONENT(StandInBody)
    static constexpr float squishSeconds = 0.3f;
    // Holds the commands in order of arrival, with direct repeats folded into one entry.
    std::vector<std::string> calls;
    int squishCount = 0;
    void Move() override { Record("Move"); }
    void Stop() override { Record("Stop"); }
    void Jump() override { Record("Jump"); }
    void StandUp(bool smooth) override { Record(smooth ? "StandUpSmooth" : "StandUp"); }
    void Fall() override { Record("Fall"); }
    void FallBack() override { Record("FallBack"); }
    void SquishButt(int count, std::function<void()> onComplete) override {
        squishCount = count;
        Record("Squish");
        // The callback is handed to the tween manager, so it runs in a later step and never inside
        // this call; a jump waits here until the tests advance time.
        engine::TweenManager::Current().DelayedCall(squishSeconds, std::move(onComplete));
    }
    // Tells whether a command came at some time since the body was made, not when or how often.
    bool Saw(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

protected:
    // The level itself is kept by the base class; this body has nothing to show for it.
    void ApplyUpgrade(int) override {}

private:
    void Record(const std::string& c) {
        if (calls.empty() || calls.back() != c) calls.push_back(c);  // the stick's Move comes every frame
    }
};

class CharacterTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // Handlers left by characters of an earlier test would otherwise be called when this one
        // raises an event.
        Game::Scripts::Controllers::MatchController::MatchStarted.Clear();
        Game::Scripts::Controllers::MatchController::MatchEnded.Clear();
        GameObject* ground = GameObject::Create("Platform");
        ground->SetLayer(engine::LayerMask::NameToLayer("Platform"));
        // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height at which
        // characters are placed.
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>()->SetSize({60, 1, 60});
        parent = GameObject::Create("Characters");
    }
    void TearDown() override {
        // Emptied while the runtime still exists, before the base class takes it down.
        Game::Scripts::Controllers::MatchController::MatchStarted.Clear();
        Game::Scripts::Controllers::MatchController::MatchEnded.Clear();
        RuntimeTest::TearDown();
    }

    /// A character of class T at `at`, facing `forward`, at upgrade level `level`, initialized.
    template <class T = Game::Scripts::Characters::CharacterController>
    T* Make(const std::string& name, Vector3 at, int level = 0, Vector3 forward = {0, 0, 1},
            nlohmann::json extra = nlohmann::json::object(), std::vector<engine::Object*> extraRefs = {}) {
        GameObject* o = GameObject::Create(name, &parent->transform());
        o->SetLayer(engine::LayerMask::NameToLayer("Character"));
        o->transform().SetPosition(at);
        o->transform().SetForward(forward);
        auto* capsule = o->AddComponent<engine::CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        // Half of the height of 1.8, so the capsule's lower end rests at the object's origin, at
        // its feet.
        capsule->SetCenter({0, 0.9f, 0});
        // A kinematic body is not moved by gravity or collisions, so the position comes from the
        // controller and its tweens.
        o->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        auto* body = GameObject::Create("Body", &o->transform())->AddComponent<StandInBody>();
        // Adds an empty child at a local place and angle and returns its transform for use as a
        // reference.
        auto point = [&](const char* n, Vector3 local, Vector3 euler = {}) {
            GameObject* p = GameObject::Create(n, &o->transform());
            p->transform().SetLocalPosition(local);
            p->transform().SetLocalEulerAngles(euler);
            return &p->transform();
        };
        engine::Transform* seat = point("SittingPoint", {0, 1.0f, -0.3f});
        engine::Transform* destination = point("JumpDestination", {0, 1.1f, -0.3f});
        engine::Transform* forwardJump = point("ForwardJump", {0, 0.5f, 0.3f}, {-45, 0, 0});
        engine::Transform* backJump = point("BackwardJump", {0, 0.5f, 0}, {-35, 0, 0});
        T* c = o->AddComponent<T>();
        // "@0" to "@3" are places in the list of references below, so the two must keep the same
        // order.
        nlohmann::json fields = {{"_sittingPoint", "@0"},
                                 {"_jumpDestination", "@1"},
                                 {"_forwardJumpDirection", "@2"},
                                 {"_backwardJumpDirection", "@3"},
                                 {"_platformLayer", {"Platform", "Barrier"}},
                                 {"_jumpForce", 300}};
        std::vector<engine::Object*> refs{seat, destination, forwardJump, backJump};
        // An extra field replaces a default of the same name. Extra references go behind the four
        // built here, so a caller counts them from "@4".
        for (auto& [k, v] : extra.items()) fields[k] = v;
        for (auto* r : extraRefs) refs.push_back(r);
        testing_support::ConfigureFields(*c, fields, refs);
        c->Initialize();
        // Raised through the body one step at a time and after Initialize(), so the controller is
        // already set up when the level changes.
        for (int i = 0; i < level; ++i) body->Upgrade();
        return c;
    }
    // Gives null if the character carries another kind of body; those built by Make() have a
    // StandInBody.
    static StandInBody* BodyOf(Game::Scripts::Characters::CharacterController* c) {
        return dynamic_cast<StandInBody*>(c->Body());
    }

    // Stays alive for the whole test as the common parent of the characters, and is made anew by
    // each SetUp().
    GameObject* parent = nullptr;
};

}  // namespace character_testing
