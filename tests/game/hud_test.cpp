/*
 * Steps an engine runtime by hand and checks what the player would see of the HUD pieces: text,
 * colour, scale, alpha and which objects are active. The time steps inside a test add up, so
 * changing one shifts the later checks. Where fields are configured, "@n" picks the nth object,
 * counted from 0, of the list passed after them. The arrow test at the end needs no runtime, since
 * it calls a static function with plain numbers.
 */
#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "engine/visuals/mesh_renderer.h"
#include "engine/visuals/particle_effect.h"
#include "framework/ui/kes_world_label.h"
#include "game/characters/character_controller.h"
#include "game/hud/floating_text_behaviour.h"
#include "game/hud/offscreen_arrows.h"
#include "game/ui/confetti_behaviour.h"
#include "game/ui/indicator_behaviour.h"
#include "game/ui/success_words_element.h"
#include "support/configure_fields.h"
#include "support/runtime_fixture.h"

using namespace Game::Scripts::UI;
using engine::GameObject;
using testing_support::ConfigureFields;

namespace {

class SuccessWordsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        auto* o = GameObject::Create("SuccessWords");
        word = GameObject::Create("Word", &o->transform())->AddComponent<engine::Text>();
        element = o->AddComponent<SuccessWordsElement>();
        ConfigureFields(*element, {{"_successWord", "@0"}}, {word});
        Step();
    }
    bool Shown() const { return word->gameObject().ActiveSelf(); }
    engine::Text* word = nullptr;
    SuccessWordsElement* element = nullptr;
};

TEST_F(SuccessWordsTest, EachUpgradeLevelHasItsWord) {
    EXPECT_FALSE(Shown()) << "hidden until the first word";
    const std::pair<int, const char*> words[] = {
        {0, "Flat"}, {1, "Flat"}, {2, "Curvy!"}, {3, "Curvy!"}, {4, "Giant Butt!"}};
    // No frame passes between the calls, so the text has to change within the call itself, even
    // though the previous word has not run its course.
    for (auto [level, text] : words) {
        element->ShootLevelSuccessWord(level, {}, {});
        EXPECT_EQ(word->GetText(), text) << level;
    }
}

TEST_F(SuccessWordsTest, TheWordSwellsStaysAndShrinks) {
    int started = 0, completed = 0;
    element->ShootLevelSuccessWord(
        2, [&] { ++started; }, [&] { ++completed; });
    EXPECT_TRUE(Shown());
    EXPECT_EQ(word->transform().LocalScale().x, 0);
    StepSeconds(0.1);
    EXPECT_EQ(started, 1);
    // Now 0.55 s after the call, just past the 0.5 s of growth. The later checks fall at 1.35 s,
    // still staying, and at 2.05 s, by when the shrink is over.
    StepSeconds(0.45);
    EXPECT_NEAR(word->transform().LocalScale().x, 1, 1e-3) << "full size after 0.5 s";
    StepSeconds(0.8);
    EXPECT_NEAR(word->transform().LocalScale().x, 1, 1e-3) << "staying";
    EXPECT_TRUE(Shown());
    StepSeconds(0.7);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Shown());
}

TEST_F(SuccessWordsTest, ANewWordDuringTheStayIsNotHiddenByTheOldShrink) {
    int firstCompleted = 0;
    element->ShootLevelSuccessWord(1, {}, [&] { ++firstCompleted; });
    StepSeconds(1.0);  // grown, staying
    element->ShootLevelSuccessWord(2, {}, {});
    EXPECT_EQ(word->GetText(), "Curvy!");
    // This is 2.2 s after the first call but only 1.2 s into the second word, which by the timing
    // in the test above is still at full size.
    StepSeconds(1.2);  // when the first word would have shrunk away
    EXPECT_TRUE(Shown());
    EXPECT_NEAR(word->transform().LocalScale().x, 1, 1e-3);
    EXPECT_EQ(firstCompleted, 0) << "the first word's shrink was stopped";
}

class FloatingTextTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        auto* o = GameObject::Create("Character");
        label = GameObject::Create("Pop", &o->transform())->AddComponent<KestroUI::KesWorldLabel>();
        // The height is set before the behaviour is added; 2.5 is the resting height it drifts
        // down from and returns to.
        label->transform().SetLocalPosition({0, 2.5f, 0});
        text = o->AddComponent<FloatingTextBehaviour>();
        Step();
    }
    void TearDown() override {
        // PointEarned is static and outlives the scene, so its handlers are cleared before the
        // next test raises it.
        Game::Scripts::Characters::CharacterController::PointEarned.Clear();
        RuntimeTest::TearDown();
    }
    KestroUI::KesWorldLabel* label = nullptr;
    FloatingTextBehaviour* text = nullptr;
};

TEST_F(FloatingTextTest, AComboRunsThenFadesAndDrifts) {
    using Game::Scripts::Characters::CharacterController;
    EXPECT_EQ(label->GetText(), "");
    CharacterController::PointEarned.Raise(1);
    EXPECT_EQ(label->GetText(), "+1");
    EXPECT_GT(label->GetColor().g, label->GetColor().r) << "green";
    StepSeconds(0.2);
    CharacterController::PointEarned.Raise(1);
    EXPECT_EQ(label->GetText(), "+2");
    StepSeconds(0.2);
    CharacterController::PointEarned.Raise(-3);
    EXPECT_EQ(label->GetText(), "-1");
    EXPECT_GT(label->GetColor().r, label->GetColor().g) << "red";
    // Now 0.95 s since the first points and 0.55 s since the latest. The next step makes the
    // latter 1.45 s, by when fade and drift have ended.
    StepSeconds(0.55);
    EXPECT_GT(label->Alpha(), 0.9f) << "still staying";
    StepSeconds(0.1 + 0.8);
    EXPECT_LT(label->Alpha(), 0.01f) << "faded";
    EXPECT_NEAR(label->transform().LocalPosition().y, 2.0f, 1e-3) << "drifted down by 0.5";
    EXPECT_EQ(text->ComboPop(), 0);
    // The sum starts again from zero; carrying on from -1 would give +3. Text and height are
    // checked without a frame in between, so both must change within the raise.
    CharacterController::PointEarned.Raise(4);
    EXPECT_EQ(label->GetText(), "+4") << "a new combo";
    EXPECT_NEAR(label->transform().LocalPosition().y, 2.5f, 1e-3);
    StepSeconds(0.55);
    EXPECT_GT(label->Alpha(), 0.8f) << "the new combo shows, though the last fade-in ended after the fade";
}

TEST(ConfettiBatches, PlayInOrderAfterTheirDelaysThenReportTheEnd) {
    engine::Log::SetConsoleEnabled(false);
    engine::Runtime runtime;
    auto* o = GameObject::Create("Confetti");
    auto* a = GameObject::Create("A", &o->transform())->AddComponent<engine::ParticleEffect>();
    auto* b = GameObject::Create("B", &o->transform())->AddComponent<engine::ParticleEffect>();
    auto* confetti = o->AddComponent<ConfettiBehaviour>();
    ConfigureFields(
        *confetti,
        {{"_batches", {{{"Confettis", {"@0"}}, {"Delay", 0.01}}, {{"Confettis", {"@1"}}, {"Delay", 0.5}}}},
         {"_delayAfterSequence", 0.3}},
        {a, b});
    int ended = 0;
    auto token = ConfettiBehaviour::LaunchEnd.Add([&] { ++ended; });
    EXPECT_TRUE(ConfettiBehaviour::SceneHasConfetti());
    ConfettiBehaviour::Launch();
    EXPECT_TRUE(a->IsPlaying()) << "a delay of 0.01 s or less plays at once";
    EXPECT_FALSE(b->IsPlaying());
    // 33 frames are 0.55 s, past B's delay of 0.5 s but short of the further 0.3 s before the end
    // is reported. The next 20 frames bring the total to about 0.88 s, past 0.8 s.
    for (int i = 0; i < 33; ++i) runtime.Step(1 / 60.0f);
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_EQ(ended, 0);
    for (int i = 0; i < 20; ++i) runtime.Step(1 / 60.0f);
    EXPECT_EQ(ended, 1);
    o->SetActive(false);
    EXPECT_FALSE(ConfettiBehaviour::SceneHasConfetti());
    // The handler captures a local counter by reference while LaunchEnd is static, so it has to go
    // before the test returns.
    ConfettiBehaviour::LaunchEnd.Remove(token);
    engine::Log::SetConsoleEnabled(true);
}

TEST(TargetIndicator, GreenAndPulsingWhileATargetIsInReach) {
    engine::Log::SetConsoleEnabled(false);
    engine::Runtime runtime;
    auto* o = GameObject::Create("Indicator");
    auto* content = GameObject::Create("Content", &o->transform());
    auto* ring = GameObject::Create("Ring", &content->transform())->AddComponent<engine::MeshRenderer>();
    // A colour of its own, with alpha below 1, lets the later check prove that the ring gets back
    // what it had.
    ring->SetColor({1, 1, 1, 0.8f});
    auto* pulse = GameObject::Create("Pulse", &content->transform());
    auto* inner = GameObject::Create("Inner", &pulse->transform())->AddComponent<engine::MeshRenderer>();
    IndicatorBehaviour* indicator = nullptr;
    {
        engine::Scene::AwakeBatch batch(runtime.scene());
        indicator = o->AddComponent<IndicatorBehaviour>();
        ConfigureFields(
            *indicator,
            {{"_renderer", "@0"}, {"_innerRenderer", "@1"}, {"_content", "@2"}, {"_animator", "@3"}},
            {ring, inner, content, pulse});
    }
    EXPECT_FALSE(pulse->ActiveSelf());
    EXPECT_GT(ring->GetMesh().indices.size(), 0u) << "a ring mesh";
    indicator->ChangeColor(true);
    EXPECT_EQ(ring->GetColor(), IndicatorBehaviour::kTargetColor);
    EXPECT_EQ(inner->GetColor(), IndicatorBehaviour::kTargetColor) << "both parts share the copy";
    EXPECT_TRUE(pulse->ActiveSelf());
    indicator->ChangeColor(false);
    EXPECT_EQ(ring->GetColor(), (engine::Color{1, 1, 1, 0.8f}));
    EXPECT_FALSE(pulse->ActiveSelf());
    indicator->Toggle(false);
    EXPECT_FALSE(content->ActiveSelf());
    engine::Log::SetConsoleEnabled(true);
}

}  // namespace

namespace {

TEST(OffscreenArrowsTest, AMarkerStandsAtTheEdgeTowardItsEnemy) {
    const engine::Vector2 screen{540, 960};
    const engine::Rect bounds{40, 40, 460, 700};  // the top kept for the HUD's pills
    // The bounds reach from 40 to 500 across and from 40 to 740 up, so their centre is (270, 390).
    // Directions are measured from there: (900, 390) lies straight to the right and its marker
    // stands at (500, 390).
    struct Case {
        const char* what;
        // Screen pixels in x and y, depth in z. A negative z is behind the eye, where the
        // projection is mirrored: (400, 390) is 130 px right of the centre, so its marker goes to
        // the left edge, although the point falls within the screen.
        engine::Vector3 seen;
        // Decided by the whole screen, edge included, and not by the bounds: (540, 960) lies
        // outside the bounds and still gets no marker.
        bool shown;
        engine::Vector2 at, direction;
    } cases[] = {
        {"on screen", {270, 500, 10}, false, {}, {}},
        {"on the very edge", {540, 960, 10}, false, {}, {}},
        {"right of the screen", {900, 390, 10}, true, {500, 390}, {1, 0}},
        {"below it", {270, -300, 10}, true, {270, 40}, {0, -1}},
        {"above it: under the pills", {270, 2000, 10}, true, {270, 740}, {0, 1}},
        {"behind the eye, seen right: it is left", {400, 390, -4}, true, {40, 390}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Vector2 at, direction;
        // A mismatch ends the test here, because the checks below would otherwise compare outputs
        // that may not have been set.
        ASSERT_EQ(OffscreenArrows::EdgePoint(c.seen, screen, bounds, at, direction), c.shown);
        if (!c.shown) continue;
        EXPECT_NEAR(at.x, c.at.x, 0.5f);
        EXPECT_NEAR(at.y, c.at.y, 0.5f);
        EXPECT_NEAR(direction.x, c.direction.x, 1e-3f);
        EXPECT_NEAR(direction.y, c.direction.y, 1e-3f);
    }
}

}  // namespace
