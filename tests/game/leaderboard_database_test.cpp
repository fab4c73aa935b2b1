/*
 * Checks how a country code turns into a flag sprite and how leaderboard rows get their names and
 * flags. Two tests build a small container in memory, so their expected sprites are fixed by the
 * test itself; the other two load the shipped flag container, and one of them compares it with the
 * database component on the enemy prefab. The log serves two purposes: some checks look for an
 * error in it, and others print it when they fail.
 */
#include "game/ui/leaderboard_database.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/sprite.h"
#include "game/game_components.h"
#include "game/ui/country_flags_container.h"
#include "support/runtime_fixture.h"

using CpiTemplate::KestroFakeLeaderboard::Scripts::LeaderboardDatabase;
using engine::LogType;
using Game::Scripts::Models::Leaderboards::CountryFlagsContainer;

namespace {

class LeaderboardTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Game::Scripts::RegisterGameComponents();
    }
    /// A container of configured flags only, as a level designer might author one.
    CountryFlagsContainer& SmallContainer(std::vector<std::string> codes = {"de", "fr"}) {
        auto* o = engine::GameObject::Create("Flags");
        auto* c = o->AddComponent<CountryFlagsContainer>();
        std::vector<std::string> sprites;
        for (auto& code : codes) sprites.push_back("flags/" + code);
        // The two lists run in parallel: the code at index i belongs to the sprite at index i, so
        // "de" maps to "flags/de". They must have the same length and order.
        nlohmann::json fields = {{"_defaultFlag", "flags/default"},
                                 {"_flags", {{"m_keys", codes}, {"m_values", sprites}}}};
        engine::Archive a(fields, nullptr, "test");
        c->Configure(a);
        // Without this check a misspelt field would show up only later, as a puzzling wrong flag
        // in a lookup.
        EXPECT_TRUE(a.Errors().empty());
        return *c;
    }
};

TEST_F(LeaderboardTest, FlagLookupFollowsTheCodeInAnyCaseAndFallsBackToTheDefault) {
    CountryFlagsContainer& flags = SmallContainer();
    struct Case {
        const char* code;
        const char* flag;
        bool logsError;
    } cases[] = {
        {"de", "flags/de", false},      {"FR", "flags/fr", false},   {"Fr", "flags/fr", false},
        {"it", "flags/default", false}, {"", "flags/default", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Clearing here keeps an error logged by one case from counting for the next, so the table
        // can be reordered freely.
        log.Clear();
        EXPECT_EQ(flags.GetFlag(c.code).name, c.flag);
        EXPECT_EQ(log.Contains(LogType::Error, "Country Code is NULL or EMPTY!!!"), c.logsError)
            << log.Dump();
    }
}

TEST_F(LeaderboardTest, AnEmptyCodeFindsAnEntryForNaN) {
    // With a "nan" key configured the empty code gets that entry's sprite, whereas the container
    // without such a key gives the default.
    CountryFlagsContainer& flags = SmallContainer({"de", "nan"});
    EXPECT_EQ(flags.GetFlag("").name, "flags/nan");
}

TEST_F(LeaderboardTest, TheShippedFlagsAreRealPicturesWithThePlayersRowAndEveryCountry) {
    auto* flags = engine::Resources::Load<CountryFlagsContainer>("Leaderboards/CountryFlags");
    ASSERT_NE(flags, nullptr) << log.Dump();
    EXPECT_GT(flags->Flags().Count(), 240);
    for (const char* code : {"us", "DE", "jp", "br", "row"}) {
        SCOPED_TRACE(code);
        engine::Sprite s = flags->GetFlag(code);
        // The lookup must not have fallen back, or the picture checks below would pass on the
        // default flag for each missing country.
        ASSERT_NE(s, flags->DefaultFlag());
        const engine::SpritePixels* px = engine::SpriteRegistry::Find(s.name);
        ASSERT_NE(px, nullptr);
        // A 4:3 picture tested in whole numbers: 40 by 30 gives 120 on both sides.
        EXPECT_EQ(px->width * 3, px->height * 4);
        std::set<uint32_t> colours;
        // Four bytes make a pixel, and the fourth is left out of the colour, so pixels that differ
        // only in alpha count as one colour.
        for (size_t i = 0; i + 3 < px->rgba.size(); i += 4)
            colours.insert(uint32_t(px->rgba[i]) << 16 | uint32_t(px->rgba[i + 1]) << 8 | px->rgba[i + 2]);
        EXPECT_GE(colours.size(), 2u);
    }
    EXPECT_FALSE(flags->DefaultFlag().Empty());
    EXPECT_NE(engine::SpriteRegistry::Find(flags->DefaultFlag().name), nullptr);
    EXPECT_FALSE(log.Contains(LogType::Error, "")) << log.Dump();
}

TEST_F(LeaderboardTest, ThePlayerIsYouUnderTheRowFlagAndEnemiesDrawFromTheTables) {
    engine::GameObject* enemy = engine::Resources::Load("Characters/Enemy");
    ASSERT_NE(enemy, nullptr) << log.Dump();
    auto* db = enemy->GetComponent<LeaderboardDatabase>();
    ASSERT_NE(db, nullptr);
    auto* flags = engine::Resources::Load<CountryFlagsContainer>("Leaderboards/CountryFlags");

    EXPECT_EQ(db->GetName(true), "YOU");
    EXPECT_EQ(db->GetFlag(true), flags->GetFlag("row"));

    std::set<std::string> names, flagNames;
    // If the draws are even, one given name is missed by all 400 with a chance of 0.95^400, about
    // one in a billion, so the exact count below does not make the test flaky.
    for (int i = 0; i < 400; ++i) {
        std::string name = db->GetName(false);
        EXPECT_NE(std::find(LeaderboardDatabase::names.begin(), LeaderboardDatabase::names.end(), name),
                  LeaderboardDatabase::names.end());
        names.insert(name);
        engine::Sprite f = db->GetFlag(false);
        EXPECT_NE(f, flags->DefaultFlag());
        flagNames.insert(f.name);
    }
    // 400 draws from 20 names reach every one of them (and so repeat); the flags spread widely.
    EXPECT_EQ(names.size(), 20u);
    // Even draws from 240 flags would give about 195 different ones, so the bound of 100 leaves a
    // wide margin.
    EXPECT_GT(flagNames.size(), 100u);
}

}  // namespace
