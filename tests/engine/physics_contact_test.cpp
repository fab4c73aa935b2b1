#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "support/runtime_fixture.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

// Writes "<object> enter|exit <other>" for every contact its object hears about.
class ContactLog : public Component {
public:
    BUMPA_COMPONENT(ContactLog)
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        g_log.push_back(Name() + " enter " + other.Name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { g_log.push_back(Name() + " exit " + other.Name()); }
    void OnCollisionEnter(Collision& c) override { g_log.push_back(Name() + " hit " + c.collider()->Name()); }
    void OnCollisionExit(Collision& c) override { g_log.push_back(Name() + " left " + c.collider()->Name()); }
};

class PhysicsContactTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        g_log.clear();
    }
    // A kinematic character: a capsule with a body, as the game's characters are.
    GameObject* Mover(const std::string& name, Vector3 at) {
        GameObject* o = GameObject::Create(name);
        o->transform().SetPosition(at);
        o->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
        o->AddComponent<Rigidbody>()->SetIsKinematic(true);
        o->AddComponent<ContactLog>();
        return o;
    }
    GameObject* Item(const std::string& name, Vector3 at) {
        GameObject* o = GameObject::Create(name);
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<SphereCollider>();
        s->SetRadius(0.5f);
        s->SetIsTrigger(true);
        o->AddComponent<ContactLog>();
        return o;
    }
    void FixedStep(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->Step(0.02f);
    }
};

TEST_F(PhysicsContactTest, TriggerEnterAndExitFollowAScriptedWalkInJoinOrder) {
    GameObject* girl = Mover("girl", {0, 0, 0});
    Item("burger", {0, 0, 2});
    Item("wall", {0, 0, 2.3f});
    Item("far", {5, 0, 0});
    FixedStep();
    EXPECT_TRUE(g_log.empty());
    girl->transform().SetPosition({0, 0, 1.5f});
    FixedStep();
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl enter burger", "burger enter girl", "girl enter wall",
                                               "wall enter girl"}));
    g_log.clear();
    FixedStep(3);
    EXPECT_TRUE(g_log.empty()) << "an overlap that goes on is not reported again";
    girl->transform().SetPosition({0, 0, 3.0f});
    FixedStep();
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl exit burger", "burger exit girl"}));
    g_log.clear();
    girl->transform().SetPosition({0, 0, 10});
    FixedStep();
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl exit wall", "wall exit girl"}));
}

TEST_F(PhysicsContactTest, StaticCollidersAndIgnoredLayerPairsNeverTouch) {
    Item("a", {0, 0, 0});
    Item("b", {0, 0, 0.2f});  // two static triggers
    GameObject* d1 = Mover("d1", {3, 0, 0});
    GameObject* d2 = Mover("d2", {3, 0, 0.1f});
    d1->SetLayer(LayerMask::NameToLayer("Detector"));
    d2->SetLayer(LayerMask::NameToLayer("Detector"));
    FixedStep(2);
    EXPECT_TRUE(g_log.empty());
    d2->SetLayer(LayerMask::NameToLayer("Character"));
    FixedStep();
    EXPECT_EQ(g_log, (std::vector<std::string>{"d1 hit d2", "d2 hit d1"}))
        << "a layer change is seen at once";
}

// A trigger ball (radius 0.5) against a character's capsule (radius 0.3, height 2: its segment ends
// 0.7 from the centre) or box (0.6 x 2 x 0.6), 0.01 inside and outside where the surfaces meet: along a
// side, over a cap or an edge, across a turned body, with either made first so both take the pair's first
// place. A ball then moved 0.02 straight out must leave: the contact kept from the step before must not
// hold it.
TEST_F(PhysicsContactTest, ABallTouchesACapsuleOrABoxWhereTheirSurfacesMeet) {
    struct Case {
        const char* name;
        bool box;
        Vector3 ball;  // from the body's centre
        Vector3 turn;  // the body's rotation, Euler degrees
        int axis;      // the capsule's direction
        bool touches;
        Vector3 out;  // straight away from the body's surface
    };
    const Vector3 diagonal = Vector3(1, 1, 0).Normalized();
    const float corner = 0.3f * std::sqrt(2.0f);  // the turned box's edge, along x
    const Case cases[] = {
        {"side-in", false, {0.79f, 0, 0}, {}, 1, true, {1, 0, 0}},
        {"side-out", false, {0.81f, 0, 0}, {}, 1, false, {}},
        {"cap-in", false, {0, 1.49f, 0}, {}, 1, true, {0, 1, 0}},
        {"cap-out", false, {0, -1.51f, 0}, {}, 1, false, {}},
        {"cap-diagonal-in", false, {0.56f, 0.7f + 0.56f, 0}, {}, 1, true, diagonal},  // 0.792 from the end
        {"cap-diagonal-out", false, {0.57f, 0.7f + 0.57f, 0}, {}, 1, false, {}},      // 0.806
        {"on-the-axis", false, {0, 0.2f, 0}, {}, 1, true, {}},
        {"along-x-in", false, {1.49f, 0, 0}, {}, 0, true, {1, 0, 0}},
        {"along-z-out", false, {0, 0, 1.51f}, {}, 2, false, {}},
        {"turned-in", false, {1.49f, 0, 0}, {0, 0, 90}, 1, true, {1, 0, 0}},
        {"turned-out", false, {0, 0.81f, 0}, {0, 0, 90}, 1, false, {}},
        {"box-side-in", true, {0, 0, -0.79f}, {}, 1, true, {0, 0, -1}},
        {"box-side-out", true, {0.81f, 0, 0}, {}, 1, false, {}},
        {"box-top-in", true, {0, 1.49f, 0}, {}, 1, true, {0, 1, 0}},
        {"box-bottom-out", true, {0, -1.51f, 0}, {}, 1, false, {}},
        {"box-edge-in", true, Vector3(0.3f, 1, 0) + diagonal * 0.49f, {}, 1, true, diagonal},
        {"box-edge-out", true, Vector3(0.3f, 1, 0) + diagonal * 0.51f, {}, 1, false, {}},
        {"box-inside", true, {0.1f, 0.5f, 0}, {}, 1, true, {}},
        {"box-turned-in", true, {corner + 0.49f, 0, 0}, {0, 45, 0}, 1, true, {1, 0, 0}},
        {"box-turned-out", true, {corner + 0.51f, 0, 0}, {0, 45, 0}, 1, false, {}},
    };
    std::vector<std::string> entered, left;
    std::vector<std::pair<GameObject*, Vector3>> moves;
    float z = 0;
    for (bool ballFirst : {false, true})
        for (const Case& c : cases) {
            const std::string ball = std::string(c.name) + (ballFirst ? "-ball1" : "-ball2");
            const std::string body = std::string(c.name) + (ballFirst ? "-body2" : "-body1");
            z += 10;
            auto makeBody = [&] {
                GameObject* o = nullptr;
                if (c.box) {
                    o = GameObject::Create(body);
                    o->transform().SetPosition({0, 0, z});
                    o->AddComponent<BoxCollider>()->SetSize({0.6f, 2, 0.6f});
                    o->AddComponent<Rigidbody>()->SetIsKinematic(true);
                    o->AddComponent<ContactLog>();
                } else {
                    o = Mover(body, {0, 0, z});
                    o->GetComponent<CapsuleCollider>()->SetDirection(c.axis);
                }
                o->transform().SetRotation(Quaternion::Euler(c.turn));
            };
            if (!ballFirst) makeBody();
            GameObject* b = Item(ball, Vector3{0, 0, z} + c.ball);
            if (ballFirst) makeBody();
            if (!c.touches) continue;
            const std::string& first = ballFirst ? ball : body;
            const std::string& second = ballFirst ? body : ball;
            entered.push_back(first + " enter " + second);
            entered.push_back(second + " enter " + first);
            if (c.out == Vector3::Zero()) continue;
            moves.emplace_back(b, b->transform().Position() + c.out * 0.02f);
            left.push_back(first + " exit " + second);
            left.push_back(second + " exit " + first);
        }
    FixedStep();
    EXPECT_EQ(g_log, entered);
    g_log.clear();
    for (auto& [ball, to] : moves) ball->transform().SetPosition(to);
    FixedStep();
    EXPECT_EQ(g_log, left);
}

TEST_F(PhysicsContactTest, AContactHeardOnlyOnTheBodysObjectIsStillFound) {
    // The capsule sits on a child; only the body's object listens, and the wall listens to nothing.
    GameObject* girl = GameObject::Create("girl");
    girl->AddComponent<Rigidbody>()->SetIsKinematic(true);
    girl->AddComponent<ContactLog>();
    GameObject* feet = GameObject::Create("feet", &girl->transform());
    feet->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    GameObject* wall = GameObject::Create("wall");
    wall->transform().SetPosition({0, 0, 5});
    wall->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
    GameObject* deaf = GameObject::Create("deaf");
    deaf->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    deaf->AddComponent<Rigidbody>()->SetIsKinematic(true);
    FixedStep();
    girl->transform().SetPosition({0, 0, 4.5f});
    deaf->transform().SetPosition({0.2f, 0, 4.5f});
    FixedStep();
    EXPECT_THAT(g_log, testing::UnorderedElementsAre("girl hit wall", "girl hit deaf"));
}

TEST_F(PhysicsContactTest, AListenerAddedWhileTwoDeafBodiesOverlapHearsThemFromThen) {
    // The pair is left out while nobody listens; components coming and going elsewhere do not make
    // the overlap heard, a listener on the collider's object or on the body's object does.
    struct Case {
        const char* what;
        bool onBodysObject;
    };
    for (const Case& k : {Case{"on the collider's object", false}, Case{"on the body's object", true}}) {
        SCOPED_TRACE(k.what);
        g_log.clear();
        GameObject* girl = GameObject::Create("girl");
        girl->AddComponent<Rigidbody>()->SetIsKinematic(true);
        GameObject* feet = GameObject::Create("feet", &girl->transform());
        feet->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
        GameObject* boy = GameObject::Create("boy");
        boy->transform().SetPosition({0.2f, 0, 0});
        boy->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
        boy->AddComponent<Rigidbody>()->SetIsKinematic(true);
        FixedStep(2);
        GameObject* bystander = GameObject::Create("bystander");
        bystander->AddComponent<ContactLog>();
        FixedStep(2);
        EXPECT_TRUE(g_log.empty());
        (k.onBodysObject ? girl : feet)->AddComponent<ContactLog>();
        FixedStep();
        EXPECT_EQ(g_log,
                  (std::vector<std::string>{std::string(k.onBodysObject ? "girl" : "feet") + " hit boy"}));
        Destroy(girl);
        Destroy(boy);
        Destroy(bystander);
        FixedStep();
    }
}

TEST_F(PhysicsContactTest, DestroyingOrDeactivatingInsideACallbackEndsTheOverlapSafely) {
    GameObject* girl = Mover("girl", {0, 0, 0});
    Ref<GameObject> burger = Item("burger", {0, 0, 0.2f});
    GameObject* wall = Item("wall", {0, 0, -0.2f});
    GameObject* third = Item("third", {0.1f, 0, 0});
    girl->GetComponent<ContactLog>()->onEnter = [&](Collider& other) {
        if (other.Name() == "burger") Destroy(&other.gameObject());
        if (other.Name() == "wall") other.gameObject().SetActive(false);
    };
    FixedStep();
    // The burger, doomed inside the girl's callback, hears of nothing more; it leaves at the end of the
    // frame. The wall went inactive before it heard of her: it never enters, and the girl, who did hear
    // of it, gets its exit at once.
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl enter burger", "girl enter wall", "girl exit wall",
                                               "girl enter third", "third enter girl", "girl exit burger"}));
    EXPECT_FALSE(burger.IsAlive());
    g_log.clear();
    wall->SetActive(true);
    FixedStep();
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl enter wall", "girl exit wall"}));
    g_log.clear();
    // A collider disabled on an active object: both sides hear the exit.
    third->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"girl exit third", "third exit girl"}));
    g_log.clear();
    Destroy(girl);
    FixedStep();
    EXPECT_TRUE(g_log.empty()) << "the wall was switched off again by the girl's callback";
}

TEST_F(PhysicsContactTest, ADynamicBodyFallsLandsAndRestsOnTheGround) {
    GameObject* ground = GameObject::Create("ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    ground->AddComponent<ContactLog>();
    GameObject* ball = GameObject::Create("ball");
    ball->transform().SetPosition({0, 3, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    auto* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<ContactLog>();
    FixedStep(10);
    EXPECT_LT(ball->transform().Position().y, 3.0f - 0.5f * 9.81f * 0.04f) << "gravity pulls it down";
    EXPECT_LT(rb->velocity().y, -1.0f);
    FixedStep(100);
    EXPECT_NEAR(ball->transform().Position().y, 0.5f, 0.05f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"ground hit ball", "ball hit ground"}));

    rb->SetUseGravity(false);
    rb->SetVelocity({0, 5, 0});
    FixedStep(10);
    EXPECT_GT(ball->transform().Position().y, 1.4f);
    EXPECT_EQ(g_log.back(), "ball left ground");
}

TEST_F(PhysicsContactTest, InterpolationShowsThePoseBetweenTheLastTwoSteps) {
    GameObject* ball = GameObject::Create("ball");
    ball->AddComponent<SphereCollider>();
    auto* rb = ball->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({10, 0, 0});
    runtime->Step(0.02f);  // one step: 0.2 units
    runtime->Step(0.03f);  // one more step (0.4) and half a step left over
    EXPECT_NEAR(rb->position().x, 0.4f, 1e-3f);
    EXPECT_NEAR(ball->transform().Position().x, 0.3f, 1e-3f) << "halfway from 0.2 to 0.4";
    runtime->Step(0.01f);  // the next step: simulation resumes from 0.4, not from the shown 0.3
    EXPECT_NEAR(rb->position().x, 0.6f, 1e-3f);
    EXPECT_NEAR(ball->transform().Position().x, 0.4f, 1e-3f);
    ball->transform().SetPosition({5, 0, 0});  // placed by hand: the placement wins
    runtime->Step(0.02f);
    EXPECT_NEAR(rb->position().x, 5.2f, 1e-3f);
}

// A kinematic body's velocities are Bullet's to work out each step from its last pose and this one; one
// standing still keeps the answer it had for that pose instead of working it out again. Through stands,
// moves, turns and stands again, and a dynamic ball it pushes, the body holds after every step what
// Bullet's own working gives.
TEST_F(PhysicsContactTest, AKinematicBodyStandingStillKeepsTheVelocitiesBulletWorksOut) {
    GameObject* o = GameObject::Create("walker");
    o->transform().SetPosition({1, 0, 2});
    o->transform().SetRotation(Quaternion::Euler(0, 33, 0));
    o->AddComponent<CapsuleCollider>()->SetRadius(0.3f);
    o->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* ball = GameObject::Create("ball");  // pushed by it: the solver writes its velocities back
    ball->transform().SetPosition({1.55f, 0, 2});
    ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
    ball->AddComponent<Rigidbody>()->SetUseGravity(false);
    PhysicsWorld& world = *PhysicsWorld::Current();
    ASSERT_EQ(world.Bodies().size(), 2u);
    btRigidBody* body = world.Bodies()[0]->rigid;
    ASSERT_NE(body, nullptr);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
    btRigidBody bullet(info);
    bullet.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    auto same = [](const btVector3& a, const btVector3& b) {
        return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
    };
    const float dt = 0.02f;
    for (int step = 0; step < 40; ++step) {
        if (step >= 10 && step < 14) o->transform().Translate({0.05f, 0, 0.02f});
        if (step >= 22 && step < 25) o->transform().Rotate({0, 7, 0});
        btTransform before = body->getInterpolationWorldTransform();
        world.Step(dt);
        bullet.setInterpolationWorldTransform(before);
        bullet.setWorldTransform(body->getWorldTransform());
        bullet.saveKinematicState(dt);
        ASSERT_TRUE(same(body->getLinearVelocity(), bullet.getLinearVelocity())) << "step " << step;
        ASSERT_TRUE(same(body->getAngularVelocity(), bullet.getAngularVelocity())) << "step " << step;
        ASSERT_TRUE(same(body->getInterpolationLinearVelocity(), bullet.getInterpolationLinearVelocity()));
        ASSERT_TRUE(same(body->getInterpolationAngularVelocity(), bullet.getInterpolationAngularVelocity()));
    }
    EXPECT_GT(o->transform().Position().x, 1.1f) << "it moved";
}

}  // namespace
