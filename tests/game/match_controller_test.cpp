/*
 * Builds small levels from JSON written to a temporary directory and runs a match on them,
 * checking who takes part, when it starts, who wins and what is left after disposal. The Match
 * helper writes the level, instantiates it and initializes its match; the tests then start the
 * match and eliminate characters by hand. The match events are static, so results reach the
 * fixture through handlers added in SetUp and removed in TearDown. The characters write to one
 * shared call log, which has to be cleared before each test.
 */
#include "game/characters/match_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/assets_directory.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "game/characters/character_controller.h"
#include "game/game_components.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Game::Scripts::Characters::CharacterController;
using Game::Scripts::Controllers::MatchController;

namespace {

/// Records the order in which the match's competitors are set up and hear the match end.
class RecordingCharacter final : public CharacterController {
public:
    BUMPA_COMPONENT(RecordingCharacter)
    static inline std::vector<std::string> calls;
    // Subscribes at set-up, so a later "ended" entry shows that this character was still listening
    // when the match finished.
    void Initialize() override {
        calls.push_back("init " + Name());
        token = MatchController::MatchEnded.Add([this](bool) { calls.push_back("ended " + Name()); });
    }
    // Logs before unsubscribing. The calls list therefore holds the disposal order as well as the
    // set-up order.
    void Dispose() override {
        calls.push_back("dispose " + Name());
        MatchController::MatchEnded.Remove(token);
    }
    // Covers a character destroyed without being disposed: the handler captures this, and the
    // static event would otherwise go on calling into a destroyed object.
    void OnDestroy() override { MatchController::MatchEnded.Remove(token); }
    engine::EventToken token;
};

class MatchControllerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
        engine::ComponentRegistry::Register<RecordingCharacter>();
        // The log is static and outlives the fixture object, so entries of an earlier test would
        // break the exact comparisons below.
        RecordingCharacter::calls.clear();
        dir = testing_support::MakeTempDir("bumpa-match");
        ASSERT_FALSE(dir.empty());
        engine::Resources::SetAssetsDirectory(dir);
        fs::create_directories(dir / "T");
        // Both templates carry the recording component, so the player and the enemies are told
        // apart in the log by their object names, Girl and Rival.
        for (const char* name : {"Girl", "Rival"})
            std::ofstream(dir / "T" / (std::string(name) + ".json"))
                << R"({"name": ")" << name << R"(", "components": [{"type": "RecordingCharacter"}]})";
        // Both handlers capture the fixture, which gtest destroys after each test. The tokens are
        // kept so that TearDown can detach them first.
        endedToken = MatchController::MatchEnded.Add([this](bool s) { results.push_back(s); });
        startedToken = MatchController::MatchStarted.Add([this] { ++started; });
    }
    void TearDown() override {
        MatchController::MatchEnded.Remove(endedToken);
        MatchController::MatchStarted.Remove(startedToken);
        // The built assets are put back before the temporary directory is deleted, so the resource
        // loader is not left pointing at a missing folder.
        engine::Resources::SetAssetsDirectory(engine::BuiltAssetsDirectory());
        RuntimeTest::TearDown();
        fs::remove_all(dir);
    }
    /// A level with `points` enemy spawn points, its match initialized for `enemies` enemies.
    MatchController* Match(int points, int enemies) {
        std::string spawnPoints, names;
        // Writes the spawn point paths and the matching child objects together so that they agree.
        // For two points the paths are "Points/E0", "Points/E1" and the objects stand at (0, 0, 3)
        // and (1, 0, 3); the index as x lets a test tell which point an enemy got.
        for (int i = 0; i < points; ++i) {
            spawnPoints += std::string(i ? ", " : "") + "\"Points/E" + std::to_string(i) + "\"";
            names += std::string(i ? ", " : "") + "{\"name\": \"E" + std::to_string(i) +
                     "\", \"transform\": {\"position\": [" + std::to_string(i) + ", 0, 3]}}";
        }
        std::ofstream(dir / "T" / "Level.json") << R"({"name": "Level", "components": [
            {"type": "MatchController", "fields": {"_spawner": "."}},
            {"type": "CharacterSpawner", "fields": {"_playerTemplate": {"resource": "T/Girl"},
              "_enemyTemplate": {"resource": "T/Rival"}, "_characterParent": "Characters",
              "_playerSpawnPoint": "Points/Player", "_spawnPoints": [)"
                                                << spawnPoints << R"(]}}],
            "children": [{"name": "Characters"}, {"name": "Points", "children": [{"name": "Player"}, )"
                                                << names << "]}]}";
        // Each call rewrites the same Level.json, so resources loaded before are dropped; a second
        // call in one test must see its own number of spawn points.
        engine::Resources::UnloadAll();
        Step();
        auto* level = engine::Resources::Load("T/Level");
        EXPECT_NE(level, nullptr) << log.Dump();
        if (!level) return nullptr;
        auto* match = engine::Instantiate(*level)->GetComponent<MatchController>();
        match->Initialize(enemies);
        return match;
    }

    fs::path dir;
    std::vector<bool> results;
    int started = 0;
    engine::EventToken endedToken, startedToken;
};

TEST_F(MatchControllerTest, CompetitorsAreCreatedAtTheSpawnPointsPlayerFirst) {
    // Five enemies are asked for with three points: the points are the limit. The last check turns
    // it round, two enemies with four points, and there the request is the limit.
    MatchController* match = Match(3, 5);
    ASSERT_NE(match, nullptr);
    ASSERT_NE(match->Player(), nullptr);
    ASSERT_EQ(match->Enemies().size(), 3u) << "one enemy per spawn point";
    // Enemy i stands at x = i, which shows that the list follows the order of the spawn points.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(match->Enemies()[size_t(i)]->transform().Position().x, float(i));
    EXPECT_EQ(RecordingCharacter::calls,
              (std::vector<std::string>{"init Girl", "init Rival", "init Rival", "init Rival"}));
    EXPECT_EQ(Match(4, 2)->Enemies().size(), 2u);
}

TEST_F(MatchControllerTest, StartsOnceAndTheThirdEliminationWins) {
    MatchController* match = Match(3, 3);
    match->StartMatch();
    match->StartMatch();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(log.Count("Match started"), 1);

    // Enemies fall out of list order, 0 and 2 before 1, so the win cannot hang on the last list
    // entry. After two of three no result may have been raised, and the middle one is the single
    // active enemy.
    match->Enemies()[0]->Eliminate();
    match->Enemies()[2]->Eliminate();
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(match->ActiveEnemies(), (std::vector<CharacterController*>{match->Enemies()[1].Get()}));
    match->Enemies()[1]->Eliminate();
    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_EQ(log.Count("Match ended"), 1);
    // Eliminated characters are disposed and no longer listen: only the player heard the end.
    EXPECT_EQ(RecordingCharacter::calls.back(), "ended Girl");
    EXPECT_EQ(std::count(RecordingCharacter::calls.begin(), RecordingCharacter::calls.end(), "ended Rival"),
              0);
}

// Runs both orders on a one-against-one match. Player out first gives {false}, and neither the
// enemy's later elimination nor CompleteMatch(true) adds to it. Enemy out first gives {true}, and
// CompleteMatch(false) is ignored in the same way.
TEST_F(MatchControllerTest, TheFirstResultStays) {
    for (bool playerFirst : {true, false}) {
        SCOPED_TRACE(playerFirst);
        results.clear();
        MatchController* match = Match(1, 1);
        match->StartMatch();
        CharacterController* player = match->Player();
        CharacterController* enemy = match->Enemies()[0].Get();
        (playerFirst ? player : enemy)->Eliminate();
        (playerFirst ? enemy : player)->Eliminate();
        match->CompleteMatch(playerFirst);
        EXPECT_EQ(results, (std::vector<bool>{!playerFirst}));
        // Ends this round's match before the next one is built on the same static events.
        match->Dispose();
    }
}

TEST_F(MatchControllerTest, ActiveEnemiesIsAFreshListAndDisposeStopsWatching) {
    MatchController* match = Match(2, 2);
    std::vector<CharacterController*> active = match->ActiveEnemies();
    // Emptying the returned vector must not touch the match's own bookkeeping, so both counts are
    // read again afterwards.
    active.clear();
    EXPECT_EQ(match->ActiveEnemies().size(), 2u);
    EXPECT_EQ(match->Enemies().size(), 2u);

    // Drops the "init" entries so that the comparison covers the disposal order alone, which is
    // again player first.
    RecordingCharacter::calls.clear();
    match->Dispose();
    EXPECT_EQ(RecordingCharacter::calls,
              (std::vector<std::string>{"dispose Girl", "dispose Rival", "dispose Rival"}));
    // With two enemies in the match, eliminating both would have been a win had it still been
    // watching.
    match->Enemies()[0]->Eliminate();
    match->Enemies()[1]->Eliminate();
    EXPECT_TRUE(results.empty()) << "a disposed match no longer watches its competitors";
}

}  // namespace
