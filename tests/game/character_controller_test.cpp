#include "game/characters/character_controller.h"

#include <gtest/gtest.h>

#include <string_view>

#include "character_fixture.h"
#include "support/expect_math.h"

using namespace Game::Scripts::Characters;
using character_testing::CharacterTest;
using character_testing::StandInBody;
using engine::Vector3;

namespace {

/// A player stand-in: a character that counts as the player for the damage rule.
class TestPlayer : public CharacterController {
public:
    // The landing rule asks IsPlayer(), so overriding it is enough to get the milder results of
    // the player's table.
    BUMPA_COMPONENT(TestPlayer)
    bool IsPlayer() const override { return true; }
};

/// A target that is not a character: it seats the jumper at once and lets it go on.
class TestTarget : public engine::Component, public IJumpTarget {
public:
    BUMPA_COMPONENT(TestTarget)
    int level = 2;
    // A buffer target can raise the jumper's level, which landing on a character does not do.
    bool buffer = true;
    // Null ends the chain after this target; tests link targets by setting it.
    TestTarget* connected = nullptr;
    int landings = 0;
    IJumpTarget* ConnectedTarget() const override { return connected; }
    // Both base classes declare transform(), so the call is sent to the component's version
    // explicitly.
    engine::Transform& transform() const override { return Component::transform(); }
    engine::Transform* JumpDestination() const override { return &Component::transform(); }
    int Level() const override { return level; }
    bool CanBeJumpedOn() const override { return true; }
    bool IsBuffer() const override { return buffer; }
    void OnJumpStart() override {}
    // The callback runs before this returns and may start the next jump, so the landing is counted
    // first.
    void OnJumpComplete(IJumpTarget*, Action onComplete) override {
        ++landings;
        onComplete();
    }
};

class CharacterControllerTest : public CharacterTest {
protected:
    /// Lets the whole jump sequence play out: turn, arc, seat, squash, result, jump back, stand-up.
    void PlayOut() { StepSeconds(4.0); }
};

// What a landing leaves of the target, by the target's level (rows) and the jumper's (columns): "n" is
// the target's level afterwards, standing again; "nx" eliminated at level n.
constexpr const char* kEnemyLandings[5][5] = {{"0x", "0x", "0x", "0x", "0x"},
                                              {"1", "0x", "1x", "1x", "1x"},
                                              {"2", "2", "1", "2x", "2x"},
                                              {"3", "3", "3", "2", "3x"},
                                              {"4", "4", "4", "4", "3"}};
// A jumper at the same level or above costs the player one level, and the player goes out when
// none is left. At level 2 under a jumper at 4 the player drops to 1, where an enemy would be
// eliminated at 2. A lighter jumper changes nothing unless the target is at 0.
constexpr const char* kPlayerLandings[5][5] = {{"0x", "0x", "0x", "0x", "0x"},
                                               {"1", "0x", "0x", "0x", "0x"},
                                               {"2", "2", "1", "1", "1"},
                                               {"3", "3", "3", "2", "2"},
                                               {"4", "4", "4", "4", "3"}};

// Covers 2 kinds of target times 5 by 5 levels, so 50 full jumps, each with a fresh pair of
// characters.
TEST_F(CharacterControllerTest, TheLandingTableForEveryPairOfLevels) {
    for (bool targetIsPlayer : {false, true})
        for (int jumperLevel = 0; jumperLevel <= 4; ++jumperLevel)
            for (int targetLevel = 0; targetLevel <= 4; ++targetLevel) {
                SCOPED_TRACE(testing::Message() << (targetIsPlayer ? "player" : "enemy") << " target at "
                                                << targetLevel << ", jumper at " << jumperLevel);
                CharacterController* jumper = Make("Jumper", {0, 0, 0}, jumperLevel);
                CharacterController* target = targetIsPlayer
                                                  ? static_cast<CharacterController*>(
                                                        Make<TestPlayer>("Target", {0, 0, 3}, targetLevel))
                                                  : Make("Target", {0, 0, 3}, targetLevel);
                int eliminations = 0;
                // Counted rather than flagged, so that an elimination announced twice would fail
                // as well.
                target->Eliminated.Add([&](CharacterController*) { ++eliminations; });
                target->Move();
                jumper->JumpTo(target);
                PlayOut();

                std::string_view outcome =
                    (targetIsPlayer ? kPlayerLandings : kEnemyLandings)[targetLevel][jumperLevel];
                // The digit is the level and a second character means eliminated: "1x" reads as
                // level 1 and out, "2" as level 2 and standing.
                int expectedLevel = outcome[0] - '0';
                bool expectEliminated = outcome.size() > 1;
                EXPECT_EQ(target->Level(), expectedLevel);
                EXPECT_EQ(target->IsEliminated(), expectEliminated);
                EXPECT_EQ(eliminations, expectEliminated ? 1 : 0);
                if (!expectEliminated) {
                    EXPECT_EQ(target->State(), CharState::Waiting) << "it stood up";
                } else {
                    // One check for both kinds: the body's active flag has to equal
                    // targetIsPlayer.
                    EXPECT_EQ(target->Body()->gameObject().ActiveSelf(), targetIsPlayer)
                        << "an enemy vanishes, the player's body stays";
                }
                EXPECT_EQ(jumper->Level(), jumperLevel) << "a character target gives the jumper nothing";
                EXPECT_EQ(jumper->State(), CharState::Waiting) << "the jumper stood up again";
                engine::Destroy(&jumper->gameObject());
                engine::Destroy(&target->gameObject());
                // The step lets both objects go, so the next pair can start from the same places.
                Step();
            }
}

TEST_F(CharacterControllerTest, AJumpOntoAnEnemyRunsOnTheEngineClock) {
    // The jumper faces along x while the enemy stands along z, so a visible turn comes before the
    // jump. At level 2 against 1 it is the heavier one, which leads to an elimination.
    CharacterController* jumper = Make("Jumper", {0, 0, 0}, 2, {1, 0, 0});
    CharacterController* enemy = Make("Enemy", {0, 0, 4}, 1);
    enemy->Move();
    EXPECT_TRUE(enemy->CanBeJumpedOn());
    jumper->JumpTo(enemy);
    EXPECT_EQ(jumper->State(), CharState::Jumping);
    EXPECT_EQ(enemy->State(), CharState::Waiting) << "the target stops where it is";
    EXPECT_FALSE(enemy->CanBeJumpedOn());

    // Checks come in pairs just before and just after each expected moment. Counted from the call,
    // the jump starts at 0.1 s, the landing is at 0.7 s, the squash is over by 1.2 s, the return
    // ends near 1.9 s and the stand-up follows near 2.9 s.
    StepSeconds(0.05);
    EXPECT_FALSE(BodyOf(jumper)->Saw("Jump")) << "turning first";
    StepSeconds(0.05);  // the turn takes 0.1 s
    testing_support::ExpectNear(jumper->transform().Forward(), {0, 0, 1}, 1e-3f);
    EXPECT_TRUE(BodyOf(jumper)->Saw("Jump"));
    StepSeconds(0.55);
    EXPECT_FALSE(BodyOf(enemy)->Saw("Fall")) << "still flying";
    StepSeconds(0.05);  // the arc takes 0.6 s
    EXPECT_TRUE(BodyOf(enemy)->Saw("Fall"));
    EXPECT_EQ(jumper->transform().Parent(), enemy->SittingPoint()) << "seated on the enemy";
    StepSeconds(0.2);  // seated, then the squash
    // The jumper is now a child of the sitting point, so a local position of zero means that it
    // sits exactly on it.
    testing_support::ExpectNear(jumper->transform().LocalPosition(), {0, 0, 0}, 1e-3f);
    EXPECT_EQ(BodyOf(enemy)->squishCount, 2);
    StepSeconds(StandInBody::squishSeconds);
    EXPECT_FALSE(enemy->IsEliminated()) << "the result waits 0.2 s of real time";
    // The jumper has to be detached before the enemy vanishes, or it would be switched off or
    // moved along with its seat.
    EXPECT_NE(jumper->transform().Parent(), enemy->SittingPoint()) << "the jumper leaves first";
    StepSeconds(0.2);
    EXPECT_TRUE(enemy->IsEliminated()) << "a lighter enemy vanishes";
    StepSeconds(0.45);  // the jump back down began with the squash's end and takes 0.7 s
    EXPECT_FALSE(BodyOf(jumper)->Saw("FallBack"));
    EXPECT_EQ(jumper->State(), CharState::Jumping);
    StepSeconds(0.1);
    EXPECT_TRUE(BodyOf(jumper)->Saw("FallBack"));
    StepSeconds(0.9);
    // 2.85 s have passed here, 0.95 s after the landing on the ground, so the wait of one second
    // is not quite over.
    EXPECT_FALSE(BodyOf(jumper)->Saw("StandUpSmooth")) << "standing up waits 1 s of real time";
    StepSeconds(0.15);
    EXPECT_TRUE(BodyOf(jumper)->Saw("StandUpSmooth"));
    EXPECT_EQ(jumper->State(), CharState::Waiting);
    EXPECT_NEAR(jumper->transform().LocalPosition().y, 0, 1e-5) << "back on the ground";
    EXPECT_NEAR(jumper->transform().EulerAngles().x, 0, 1e-3) << "upright";
}

TEST_F(CharacterControllerTest, BufferTargetsAndChains) {
    struct Case {
        int jumperLevel, targetLevel, expectedLevel;
    };
    // A buffer target at the jumper's own level lifts it from 2 to 3; one at level 3 is above the
    // jumper and gives it nothing.
    for (Case c : {Case{2, 2, 3}, Case{2, 3, 2}}) {
        SCOPED_TRACE(c.targetLevel);
        CharacterController* jumper = Make("Jumper", {0, 0, 0}, c.jumperLevel);
        auto* target = engine::GameObject::Create("Ball")->AddComponent<TestTarget>();
        target->transform().SetPosition({0, 0.5f, 3});
        target->level = c.targetLevel;
        jumper->JumpTo(target);
        StepSeconds(3);
        EXPECT_EQ(jumper->Level(), c.expectedLevel);
        engine::Destroy(&jumper->gameObject());
        engine::Destroy(&target->gameObject());
        Step();
    }

    // A ring of two linked targets: each is visited once, then the jumper comes down.
    CharacterController* jumper = Make("Jumper", {0, 0, 0}, 0);
    auto* a = engine::GameObject::Create("A")->AddComponent<TestTarget>();
    auto* b = engine::GameObject::Create("B")->AddComponent<TestTarget>();
    a->transform().SetPosition({0, 0.5f, 3});
    b->transform().SetPosition({0, 0.5f, 6});
    // The links form a loop, so without a record of visited targets the jumper would bounce
    // between the two for as long as the test runs.
    a->connected = b;
    b->connected = a;
    jumper->JumpTo(a);
    StepSeconds(5);
    EXPECT_EQ(a->landings, 1);
    EXPECT_EQ(b->landings, 1);
    EXPECT_EQ(jumper->State(), CharState::Waiting);

    // A linked target 60 degrees or more off the heading ends the chain.
    auto* c = engine::GameObject::Create("C")->AddComponent<TestTarget>();
    auto* d = engine::GameObject::Create("D")->AddComponent<TestTarget>();
    // The ring left the jumper elsewhere, so place and heading are set again; the angle to the
    // linked target is measured against this heading.
    jumper->transform().SetPosition({0, 0, 0});
    jumper->transform().SetForward({0, 0, 1});
    c->transform().SetPosition({0, 0.5f, 3});
    // Seen from the first target, this one lies straight along x, 90 degrees off the heading along
    // z and so past the limit of 60.
    d->transform().SetPosition({10, 0.5f, 3});
    c->connected = d;
    jumper->JumpTo(c);
    StepSeconds(5);
    EXPECT_EQ(c->landings, 1);
    EXPECT_EQ(d->landings, 0);
}

TEST_F(CharacterControllerTest, LevelsSpeedAndWhoCanBeJumpedOn) {
    CharacterController* c = Make("Runner", {0, 0, 0}, 0);
    int changes = 0;
    c->Body()->UpgradeLevelChanged.Add([&](int) { ++changes; });
    // The factor falls by a quarter per level down to a floor of one half, so speeds run 4, 3, 2,
    // 2, 2.
    const float factors[] = {1, 0.75f, 0.5f, 0.5f, 0.5f};
    for (int level = 0; level <= 4; ++level) {
        EXPECT_EQ(c->Level(), level);
        EXPECT_FLOAT_EQ(c->ButtSpeedFactor(), factors[level]);
        EXPECT_FLOAT_EQ(c->MovementSpeed(), 4 * factors[level]);
        // Raised after the checks, so each pass tests its own level. The last call comes at level
        // 4 and must be refused, leaving four events from five calls.
        c->Upgrade();
    }
    EXPECT_EQ(c->Level(), 4);
    EXPECT_EQ(changes, 4) << "no change event at the top";
    c->ResetUpgrades();
    // A downgrade at level 0 has nothing to take and must not go below it.
    c->Downgrade();
    EXPECT_EQ(c->Level(), 0);

    EXPECT_EQ(c->State(), CharState::Waiting);
    Game::Scripts::Controllers::MatchController::MatchStarted.Raise();
    EXPECT_EQ(c->State(), CharState::Waiting) << "the match's start moves no character by itself";
    EXPECT_FALSE(c->CanBeJumpedOn()) << "a standing character cannot be jumped on";
    // Puts the character in motion, which makes it a valid target and gives the match's end
    // something to stop.
    c->Move();
    EXPECT_TRUE(c->CanBeJumpedOn());
    Game::Scripts::Controllers::MatchController::MatchEnded.Raise(true);
    EXPECT_EQ(c->State(), CharState::Waiting) << "the match's end stops every character";
}

}  // namespace
