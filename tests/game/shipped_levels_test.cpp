/*
 * Loads the levels that come with the game and checks that each can be played. The list of names
 * is read from the game scene's JSON, and Check loads one level, creates its player and enemies
 * and counts its spawn points and items. Rules that hold for a single level are checked inside
 * Check; the numbers it returns let the first test compare a level with the one before it. The
 * large stress level goes through the same checks by name, because it must not be in the list.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets_directory.h"
#include "engine/physics/collider.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/characters/character_spawner.h"
#include "game/characters/match_controller.h"
#include "game/flow/bumpa_level_behaviour.h"
#include "game/game_components.h"
#include "game/level_objects/spawn_point_behaviour.h"
#include "support/runtime_fixture.h"

using Game::Scripts::Behaviours::BumpaLevelBehaviour;
using Game::Scripts::Characters::CharacterSpawner;
using Game::Scripts::LevelObjects::SpawnPointBehaviour;

namespace {

class ShippedLevelsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
    }
    // Reads the scene file as plain JSON instead of loading the scene, and takes the list from the
    // first InGameController found. Without one the result is empty, and the minimum of twelve
    // levels then fails.
    static std::vector<std::string> LevelList() {
        nlohmann::json scene = nlohmann::json::parse(
            std::ifstream(engine::BuiltAssetsDirectory().string() + "/Scenes/Game.json"));
        for (auto& o : scene["objects"])
            for (auto& c : o.value("components", nlohmann::json::array()))
                if (c["type"] == "InGameController")
                    return c["fields"]["_levelList"].get<std::vector<std::string>>();
        return {};
    }
    // Counts taken from one level: enemies requested, spawn points for them, items over all kinds,
    // and points for items.
    struct Facts {
        int enemies = 0, enemyPoints = 0, items = 0, points = 0;
    };
    /// What a level offers, with every rule a playable level keeps checked on the way.
    Facts Check(const std::string& name) {
        Facts f;
        auto* level = engine::Resources::Load<BumpaLevelBehaviour>("Levels/Level_" + name);
        // The comma records the failure and still returns the counts. The ASSERT macros cannot be
        // used here, as they need a function that returns void.
        if (!level) return ADD_FAILURE() << log.Dump(), f;
        auto* spawner = level->GetComponent<CharacterSpawner>();
        auto spawnPoints = level->gameObject().GetComponentsInChildren<SpawnPointBehaviour>(true);
        EXPECT_NE(level->GetComponent<Game::Scripts::Controllers::MatchController>(), nullptr);
        EXPECT_NE(level->ItemsParent.Get(), nullptr);
        // Returns early because the code below uses both the spawner and the first set of points.
        if (!spawner || spawnPoints.size() != 1u) return ADD_FAILURE() << "spawner and one set of points", f;
        f.enemies = level->EnemiesCount();
        f.enemyPoints = spawner->SpawnPointCount();
        EXPECT_GE(f.enemyPoints, f.enemies) << "every enemy asked for has a spawn point";
        // The player and the enemies are really created, since the distance check needs their
        // actual starting positions.
        auto* player = spawner->CreatePlayer();
        EXPECT_NE(player, nullptr) << "a player template";
        auto enemies = spawner->CreateEnemies(f.enemies);
        EXPECT_EQ(int(enemies.size()), f.enemies) << "an enemy template";
        for (auto* enemy : enemies) {
            // A missing player has already been reported above; the loop just avoids using it.
            if (!player) break;
            EXPECT_GT(
                engine::Vector3::Distance(enemy->transform().Position(), player->transform().Position()),
                1.5f)
                << "no enemy starts on the player";
        }
        // Flights land only on the platform layer: a floor on another layer lets every jump fall through.
        int floors = 0;
        // The comparison adds 1 for a collider on the platform layer and 0 otherwise.
        for (auto* collider : level->gameObject().GetComponentsInChildren<engine::Collider>(true))
            floors += collider->gameObject().Layer() == engine::LayerMask::NameToLayer("Platform");
        EXPECT_GT(floors, 0) << "the platform is on the \"Platform\" layer";

        const SpawnPointBehaviour& points = *spawnPoints.front();
        std::set<std::string> classes;
        int connectableItems = 0, connectablePoints = 0;
        for (auto& kind : points.PoolingObjects) {
            EXPECT_NE(kind.InteractableBehaviour.Get(), nullptr);
            if (!kind.InteractableBehaviour) continue;
            // insert reports false in second when the class is already there, so two kinds of the
            // same class in one level fail.
            EXPECT_TRUE(classes.insert(kind.InteractableBehaviour->TypeName()).second)
                << "kinds are counted by class: " << kind.InteractableBehaviour->TypeName();
            f.items += kind.Count;
            if (kind.IsConnectable) connectableItems += kind.Count;
        }
        for (auto& p : points.InteractableSpawnPoints) {
            EXPECT_NE(p.PointTransform.Get(), nullptr);
            connectablePoints += p.IsConnectable;
        }
        f.points = static_cast<int>(points.InteractableSpawnPoints.size());
        // Connectable and plain items are compared separately, as a total could hide a shortage.
        // With 10 points, 4 of them connectable, 3 balls and 6 other items fit: 4 >= 3 and 6 >= 6.
        // With 5 balls and 4 others the total still fits, but the first check fails.
        EXPECT_GE(connectablePoints, connectableItems) << "room for every ball";
        EXPECT_GE(f.points - connectablePoints, f.items - connectableItems) << "room for every item";
        return f;
    }
};

TEST_F(ShippedLevelsTest, TwelveOrMoreLevelsGrowHarderAndEachCanBePlayed) {
    std::vector<std::string> list = LevelList();
    ASSERT_GE(list.size(), 12u);
    int previous = 1;
    // A set keeps its values sorted and without repeats, so its first and last entries are the
    // smallest and largest enemy counts and its size is the number of different ones.
    std::set<int> counts;
    for (const std::string& name : list) {
        SCOPED_TRACE(name);
        Facts f = Check(name);
        EXPECT_GE(f.enemies, 1);
        EXPECT_LE(f.enemies, 5);
        EXPECT_GE(f.enemies, previous) << "no level has fewer enemies than the one before";
        // Equal neighbours are allowed: 1, 1, 3 passes, while 3, 2 fails at the second level.
        previous = f.enemies;
        counts.insert(f.enemies);
    }
    // The second and third levels skip two enemies: a light third one is what brings their heavy pair
    // to a player who stands still.
    EXPECT_EQ(*counts.begin(), 1) << "the list opens with a lone enemy";
    EXPECT_EQ(*counts.rbegin(), 5) << "and climbs to five";
    EXPECT_GE(counts.size(), 4u) << "through most counts between";
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Dump();
}

TEST_F(ShippedLevelsTest, TheStressLevelHoldsAHundredEnemiesAndFiveHundredItemsOffTheList) {
    std::vector<std::string> list = LevelList();
    EXPECT_EQ(std::count(list.begin(), list.end(), "Stress"), 0);
    // Check also creates all hundred enemies here, so a level of this size is tried out and not
    // merely counted.
    Facts f = Check("Stress");
    EXPECT_EQ(f.enemies, 100);
    EXPECT_EQ(f.enemyPoints, 100);
    EXPECT_EQ(f.items, 500);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Dump();
}

}  // namespace
