/*
 * Checks how a spawner places the player and enemies on scene points, how enemies end up with
 * different looks, which name and flag a character shows, and how the random, shuffle and lookup
 * helpers for lists behave. The scene is built in code: SetUp makes the holder that is configured
 * as the parent of spawned characters, and MakeSpawner wires a spawner to it through numbered
 * references. Looks and labels are read after Initialize has run on the spawned characters, so
 * creating comes first and initializing second. The list helpers need no scene and run as a plain
 * test.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/animation/skinned_mesh_renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "framework/ui/kes_world_label.h"
#include "game/bodies/body_behaviour.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_holder_controller.h"
#include "game/characters/character_spawner.h"
#include "game/characters/list_extensions.h"
#include "game/game_components.h"
#include "support/configure_fields.h"
#include "support/runtime_fixture.h"

using namespace Game::Scripts::Characters;
using engine::GameObject;
using engine::Vector3;

namespace {

class CharacterSpawningTest : public testing_support::RuntimeTest {
protected:
    // The holder has to exist before MakeSpawner runs, because its transform goes into the
    // spawner's reference list.
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        holder = GameObject::Create("Characters");
        holder->AddComponent<CharacterHolderController>();
    }
    /// A spawner with the shipped templates and `points` enemy spawn points along x.
    CharacterSpawner* MakeSpawner(int points) {
        auto* o = GameObject::Create("Level");
        auto* spawner = o->AddComponent<CharacterSpawner>();
        auto* girl = engine::Resources::Load<CharacterController>("Characters/Girl");
        auto* enemy = engine::Resources::Load<CharacterController>("Characters/Enemy");
        // A position in this list is the number behind an "@n" string below: @0 is the holder's
        // transform, @1 the girl, @2 the enemy. Inserting or reordering an entry changes what the
        // later references point to.
        std::vector<engine::Object*> refs{&holder->transform(), girl, enemy};
        nlohmann::json pointRefs = nlohmann::json::array();
        GameObject* playerPoint = GameObject::Create("PlayerPoint", &o->transform());
        playerPoint->transform().SetPosition({0, 0, -4});
        refs.push_back(&playerPoint->transform());  // @3
        for (int i = 0; i < points; ++i) {
            GameObject* p = GameObject::Create("Point", &o->transform());
            // Points stand at x = 0, 2, 4 and so on and face negative z, so position and facing
            // together show which point an enemy was put on.
            p->transform().SetPosition({float(i) * 2, 0, 3});
            p->transform().SetForward({0, 0, -1});
            // The size is read before the push, so it names the slot that the next line fills.
            // Four entries are already there, so three points give @4, @5 and @6.
            pointRefs.push_back("@" + std::to_string(refs.size()));
            refs.push_back(&p->transform());
        }
        testing_support::ConfigureFields(*spawner,
                                         {{"_playerTemplate", "@1"},
                                          {"_enemyTemplate", "@2"},
                                          {"_characterParent", "@0"},
                                          {"_playerSpawnPoint", "@3"},
                                          {"_spawnPoints", pointRefs}},
                                         refs);
        return spawner;
    }
    GameObject* holder = nullptr;
};

// A request for none gives none, and a request for 5 with 3 points gives 3. Enemy i stands on
// point i, at x = 2i, so the order of the result follows the order of the points.
TEST_F(CharacterSpawningTest, EnemiesComeOnePerSpawnPointAtMost) {
    CharacterSpawner* spawner = MakeSpawner(3);
    EXPECT_EQ(spawner->CreateEnemies(0).size(), 0u);
    std::vector<CharacterController*> enemies = spawner->CreateEnemies(5);
    ASSERT_EQ(enemies.size(), 3u) << "more asked than spawn points";
    for (size_t i = 0; i < enemies.size(); ++i) {
        EXPECT_EQ(enemies[i]->transform().Parent(), &holder->transform());
        EXPECT_NEAR(enemies[i]->transform().Position().x, float(i) * 2, 1e-4);
        EXPECT_NEAR(enemies[i]->transform().Forward().z, -1, 1e-4) << "facing along the point";
        EXPECT_FALSE(enemies[i]->IsPlayer());
    }
    CharacterController* player = spawner->CreatePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsPlayer());
    // Enemy points lie at z = 3, so -4 also rules out that the player was put on one of them.
    EXPECT_NEAR(player->transform().Position().z, -4, 1e-4);
}

TEST_F(CharacterSpawningTest, EnemiesAreDressedWithoutRepeatsWhileThereAreEnough) {
    CharacterSpawner* spawner = MakeSpawner(3);
    CharacterController* player = spawner->CreatePlayer();
    std::vector<CharacterController*> enemies = spawner->CreateEnemies(3);
    player->Initialize();
    for (auto* e : enemies) e->Initialize();
    // The returned set is dropped; the checks below read the looks from the bodies themselves.
    holder->GetComponent<CharacterHolderController>()->GetEnemyAppearanceSet();

    // Sets swallow duplicates, so a size of 3 for 3 enemies means that no two of them share a
    // value.
    std::set<std::string> hairs;
    std::set<std::tuple<float, float, float>> tops, bottoms;
    // A tuple brings the ordering that std::set needs. Alpha is left out, so colours that differ
    // in alpha alone count as the same.
    auto key = [](engine::Color c) { return std::tuple{c.r, c.g, c.b}; };
    auto palette = CharacterHolderController::ClothesColors();
    for (auto* e : enemies) {
        GameObject& body = e->Body()->gameObject();
        // A body can hold several hair objects, and the active one counts as worn. An enemy with
        // none of these four active adds nothing to the set.
        for (const char* name : {"Hair0", "Hair1", "Hair2", "Hair3"})
            if (engine::Transform* h = body.transform().Find(name); h && h->gameObject().ActiveSelf())
                hairs.insert(name);
        auto color = [&](const char* part) {
            return body.transform().Find(part)->GetComponent<engine::SkinnedMeshRenderer>()->GetColor();
        };
        tops.insert(key(color("Top")));
        bottoms.insert(key(color("Shorts")));
        EXPECT_NE(std::find(palette.begin(), palette.end(), color("Top")), palette.end());
    }
    EXPECT_EQ(hairs.size(), 3u) << "three different hairstyles";
    EXPECT_EQ(tops.size(), 3u) << "three different tops";
    EXPECT_EQ(bottoms.size(), 3u) << "three different bottoms";
}

TEST_F(CharacterSpawningTest, ThePlayerIsYouUnderTheWorldsFlagAndEnemiesShowACountrysFlag) {
    CharacterSpawner* spawner = MakeSpawner(1);
    CharacterController* player = spawner->CreatePlayer();
    // at(0) throws when no enemy was spawned, so the test stops here instead of reading past the
    // end.
    CharacterController* enemy = spawner->CreateEnemies(1).at(0);
    player->Initialize();
    enemy->Initialize();
    auto label = [](CharacterController* c) {
        return c->transform().Find("NameUI")->GetComponent<KestroUI::KesWorldLabel>();
    };
    EXPECT_EQ(label(player)->GetText(), "YOU");
    EXPECT_EQ(label(player)->GetFlag().name, "flags/row");
    // The enemy's name and flag are not pinned to fixed values: the name must not be empty, and
    // the flag must come from flags/ without being the default one.
    EXPECT_NE(label(enemy)->GetText(), "");
    EXPECT_TRUE(label(enemy)->GetFlag().name.starts_with("flags/")) << label(enemy)->GetFlag().name;
    EXPECT_NE(label(enemy)->GetFlag().name, "flags/default");
}

TEST(ListExtensionsTest, RandomPicksShuffleAndIdentity) {
    engine::Random::Seed(7);
    std::vector<int> numbers{1, 2, 3};
    int calls = 0;
    // The condition turns down every element, so no try can succeed. The helper stops after 100
    // tries and still returns a reference to one of the elements.
    int& picked = ListExtensions::GetRandomElement<int>(numbers, [&](const int&) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 100) << "gives up after 100 misses";
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), picked), numbers.end());
    // The range 1 to 3 covers indices 1 and 2, which hold the values 2 and 3. The value 1 sits at
    // index 0 and must not come up in any of the 50 draws.
    for (int i = 0; i < 50; ++i) {
        int& inRange = ListExtensions::GetRandomElement<int>(numbers, 1, 3);
        EXPECT_NE(inRange, 1) << "the end index is excluded, the start included";
    }
    std::vector<int> one{42};
    ListExtensions::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{42});
    std::vector<int> many{1, 2, 3, 4, 5, 6, 7, 8};
    ListExtensions::Shuffle(many);
    // Sorting a copy back to 1 to 8 shows that no element was lost or doubled, whatever order the
    // shuffle gave.
    std::vector<int> sorted = many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "a permutation";

    // Both strings hold "x", so a lookup by value would find b at 0. The -1 shows that the
    // pointers are compared.
    std::string a = "x", b = "x";
    std::vector<std::string*> items{&a};
    EXPECT_EQ(ListExtensions::IndexOf(items, &a), 0);
    EXPECT_EQ(ListExtensions::IndexOf(items, &b), -1) << "an equal but different object";
}

}  // namespace
