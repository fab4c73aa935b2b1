/*
 * Checks stats that keep a list, a dictionary or a model object as JSON text, first alone and then
 * through PlayerStats and the preferences. A test takes the live object out of a stat, changes it
 * directly, and expects the stat's text and dirty flag to follow from the change events. The store
 * tests fill a fresh table through PlayerStats::Initialize and look at what comes back after a
 * relaunch or from a damaged text. A text that cannot be parsed must leave the earlier value
 * standing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/prefs/preferences.h"
#include "plugins/stats/player_stats.h"
#include "plugins/stats/types/structured_stats.h"
#include "support/prefs_fixture.h"

using namespace Orvane::Plugins::OrvStats::Models;
using engine::Preferences;
using Plugins::OrvStats::PlayerStats;
using Plugins::Utility::IObservableModel;
using Plugins::Utility::ObservableDict;
using Plugins::Utility::ObservableList;

namespace {

// Only SetLevel raises PropertyChanged; a direct write to name or level would leave a stat holding
// the model unaware of it.
struct Profile : IObservableModel {
    std::string name;
    int level = 0;
    // The level is stored before the event is raised, so a listener that serializes the model sees
    // the new value.
    void SetLevel(int l) {
        level = l;
        PropertyChanged.Raise();
    }
};
// Found by argument-dependent lookup, so it must stay in the namespace of Profile. nlohmann::json
// sorts object keys, which is why the expected texts have level before name.
void to_json(nlohmann::json& j, const Profile& p) {
    j = {{"name", p.name}, {"level", p.level}};
}
// at() throws on an absent key and get_to() on a wrong type, so {"name": 5} fails here instead of
// giving a half-filled profile.
void from_json(const nlohmann::json& j, Profile& p) {
    j.at("name").get_to(p.name);
    j.at("level").get_to(p.level);
}
std::shared_ptr<Profile> MakeProfile(std::string name, int level) {
    auto p = std::make_shared<Profile>();
    p->name = std::move(name);
    p->level = level;
    return p;
}

TEST(ListStatTest, ABareArrayIsReadAndEveryChangeKeepsTheTextCurrent) {
    ListStat<int> stat("[1, 2, 3]");
    auto& list = stat.Get<ObservableList<int>>();
    EXPECT_EQ(list.Count(), 3);
    // Loading rewrites the bare array under _list, and that rewriting alone does not count as a
    // change.
    EXPECT_EQ(stat.Current, R"({"_list":[1,2,3]})");
    EXPECT_FALSE(stat.IsDirty());

    int changed = 0;
    stat.Changed.Add([&] { ++changed; });
    list.Add(4);
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(stat.Current, R"({"_list":[1,2,3,4]})") << "updated at once";
    // [1,2,3,4] becomes [9,2,3,4], then loses index 1 and ends as [9,3,4]. With the Add before,
    // that makes three notifications.
    list.Set(0, 9);
    list.RemoveAt(1);
    EXPECT_EQ(stat.Current, R"({"_list":[9,3,4]})");
    EXPECT_EQ(changed, 3);

    stat.SetIsDirty(false);
    EXPECT_FALSE(stat.Set(stat.Current)) << "the text it holds";
    EXPECT_EQ(changed, 3);
    // After a new text, the reference taken at the start must still be the stat's own list, or its
    // holders would go on editing a detached one.
    BaseStat& viaStore = stat;
    EXPECT_TRUE(viaStore.Set<std::string>("[5]"));
    EXPECT_EQ(&stat.Get<ObservableList<int>>(), &list) << "the live list is refilled, not replaced";
    EXPECT_EQ(list[0], 5);
    EXPECT_EQ(stat.Current, R"({"_list":[5]})");
    EXPECT_EQ(viaStore.Get<ObservableList<int>>().Count(), 1) << "the store reads a copy";

    // A wrong type and an unreadable text are told apart by exception. The first element of the
    // bad text is valid, so the whole text has to be parsed before the live list is touched.
    EXPECT_THROW(stat.Get<int>(), std::bad_cast);
    EXPECT_THROW(viaStore.Set<int32_t>(1), std::bad_cast);
    EXPECT_THROW(stat.Set(std::string("[1, \"two\"]")), StatParseException);
    EXPECT_EQ(stat.Current, R"({"_list":[5]})") << "a bad text changes nothing";
    EXPECT_THROW(list.RemoveAt(3), std::out_of_range);
}

TEST(ListStatTest, ModelsInsideACollectionMarkTheStatAndRemovedOnesFallSilent) {
    auto ann = MakeProfile("ann", 1), bob = MakeProfile("bob", 2);
    ListStat<std::shared_ptr<Profile>> stat;
    auto& list = stat.Get<ObservableList<std::shared_ptr<Profile>>>();
    list.Add(ann);
    list.Add(bob);
    stat.SetIsDirty(false);
    // bob is changed through the test's own pointer, not through the list, so only the list's
    // subscription to the model can carry the news to the stat.
    bob->SetLevel(5);
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_EQ(stat.Current, R"({"_list":[{"level":1,"name":"ann"},{"level":5,"name":"bob"}]})");

    int changed = 0;
    list.Changed.Add([&] { ++changed; });
    list.RemoveAt(1);
    list.Set(0, MakeProfile("cyd", 3));
    // Drops whatever the removal and the replacement counted themselves, so the next check sees
    // model events alone.
    changed = 0;
    bob->SetLevel(6);
    ann->SetLevel(7);
    EXPECT_EQ(changed, 0) << "neither the removed nor the replaced model is followed any more";
    // The model put in by Set must be followed in its turn.
    list[0]->SetLevel(4);
    EXPECT_EQ(changed, 1);

    // Declared outside the block to outlive both lists: each of them, the copy included, has to
    // end its own subscription when destroyed.
    auto dana = MakeProfile("dana", 1);
    {
        ObservableList<std::shared_ptr<Profile>> shortLived;
        shortLived.Add(dana);
        ObservableList<std::shared_ptr<Profile>> copy(shortLived);
        EXPECT_EQ(copy.Count(), 1);
    }
    dana->SetLevel(2);  // would call into the destroyed lists (caught by the address sanitizer)
}

TEST(DictStatTest, StoredArraysRebuildTheMapWithDefaultsForMissingValues) {
    // The third key has no value: "a" is first 1, then overwritten with the default 0, while "b"
    // keeps 2. The text is then rewritten with each key once.
    DictStat<std::string, int> stat(R"({"_keys":["a","b","a"],"_values":[1,2]})");
    auto& dict = stat.Get<ObservableDict<std::string, int>>();
    EXPECT_EQ(dict.Count(), 2);
    EXPECT_EQ(dict["b"], 2);
    EXPECT_EQ(dict["a"], 0) << "the later duplicate wins, with the default value for a missing one";
    EXPECT_EQ(stat.Current, R"({"_keys":["a","b"],"_values":[0,2]})");

    dict.Add("c", 3);
    EXPECT_TRUE(stat.IsDirty());
    EXPECT_THROW(dict.Add("c", 4), std::invalid_argument);
    EXPECT_TRUE(dict.Contains({"c", 3}));
    EXPECT_FALSE(dict.Contains({"c", 4}));
    // EXPECT_THROW also accepts derived exceptions, so std::invalid_argument would pass here too.
    // Unlike std::map, operator[] throws for an unknown key and inserts nothing.
    EXPECT_THROW(dict.Remove(std::make_pair(std::string("c"), 3)), std::logic_error);
    std::vector<std::pair<std::string, int>> out;
    EXPECT_THROW(dict.CopyTo(out, 0), std::logic_error);
    EXPECT_THROW(dict["zz"], std::out_of_range);

    dict.Clear();
    EXPECT_EQ(stat.Current, "{}") << "an empty map stores no arrays";
}

TEST(DictStatTest, ABadTextIsRefusedAndModelValuesAreFollowed) {
    DictStat<std::string, int> numbers;
    EXPECT_THROW(numbers.Set(std::string(R"({"_keys":[1],"_values":[1]})")), StatParseException);
    // A list takes a bare array, a dictionary does not. The extra parentheses keep the comma
    // between the template arguments from splitting the macro's arguments.
    EXPECT_THROW((DictStat<std::string, int>("[1,2]")), StatParseException);
    EXPECT_EQ(numbers.Current, "{}");

    DictStat<std::string, std::shared_ptr<Profile>> profiles;
    auto& dict = profiles.Get<ObservableDict<std::string, std::shared_ptr<Profile>>>();
    auto ann = MakeProfile("ann", 1);
    dict.Add("p1", ann);
    profiles.SetIsDirty(false);
    ann->SetLevel(2);
    EXPECT_TRUE(profiles.IsDirty());
    EXPECT_EQ(profiles.Current, R"({"_keys":["p1"],"_values":[{"level":2,"name":"ann"}]})");
    dict.Set("p1", MakeProfile("bob", 1));
    // Cleared after the replacement, which is a change itself, so that only an event from ann
    // could set the flag again.
    profiles.SetIsDirty(false);
    ann->SetLevel(3);
    EXPECT_FALSE(profiles.IsDirty()) << "a replaced model is no longer followed";
}

TEST(ObjectStatTest, TheModelIsFollowedFromEveryStart) {
    ObjectStat<Profile> stat(R"({"name":"ann","level":1})");
    EXPECT_EQ(stat.Get<Profile>().name, "ann");
    stat.Get<Profile>().SetLevel(2);
    EXPECT_TRUE(stat.IsDirty()) << "a model read from text is followed too";
    EXPECT_EQ(stat.Current, R"({"level":2,"name":"ann"})");

    stat.Reconstruct(R"({"name":"bob","level":4})");
    stat.SetIsDirty(false);
    // The model is fetched again after Reconstruct, so the check does not depend on a reference
    // from before the reload.
    stat.ObjectModel()->SetLevel(5);
    EXPECT_TRUE(stat.IsDirty()) << "and so is a reloaded one";

    stat.SetIsDirty(false);
    // The stat holds bob at level 5 by now, so the second model differs only in its pointer.
    // Profile has no operator==, so the equality cannot come from the struct itself.
    EXPECT_FALSE(stat.Set(stat.ObjectModel()));
    EXPECT_FALSE(stat.Set(MakeProfile("bob", 5))) << "an equal model";
    EXPECT_FALSE(stat.IsDirty());
    EXPECT_TRUE(stat.Set(MakeProfile("cyd", 1)));
    EXPECT_EQ(stat.Current, R"({"level":1,"name":"cyd"})");
    EXPECT_TRUE(stat.Set(std::string(R"({"name":"dee","level":9})")));
    EXPECT_EQ(stat.ObjectModel()->level, 9);

    // Caught by hand because the message is checked as well. It spells out the namespace of
    // Profile, so moving or renaming the struct changes the expected text.
    try {
        stat.Set(42);
        FAIL() << "an int is no model";
    } catch (const InvalidCastException& e) {
        EXPECT_EQ(e.Message(), "Cannot cast value of type Int32 to type (anonymous namespace)::Profile");
    }
    EXPECT_THROW(stat.Get<std::string>(), std::bad_cast);
    BaseStat& viaStore = stat;
    // A model comes back through the base as the same shared object, where a list came back as a
    // copy.
    EXPECT_EQ(viaStore.Get<std::shared_ptr<Profile>>(), stat.ObjectModel());
}

class StructuredStoreTest : public testing_support::PrefsRuntimeTest {
protected:
    // Each call makes new stat objects, so a value found after a relaunch can only have come from
    // the store.
    StatTable MakeTable() {
        return StatTable{
            {"Visited", std::make_shared<ListStat<std::string>>()},
            {"Scores", std::make_shared<DictStat<std::string, int>>()},
            {"Profile", std::make_shared<ObjectStat<Profile>>(R"({"name":"new","level":0})")},
        };
    }
    template <class S>
    S& Stat(const char* key) {
        // A cast to a reference throws std::bad_cast when the key holds another kind of stat, so
        // no null check is needed.
        return dynamic_cast<S&>(table.At(key));
    }
    StatTable table;
};

TEST_F(StructuredStoreTest, StructuredStatsSurviveARestart) {
    table = MakeTable();
    PlayerStats::Initialize(table);
    Stat<ListStat<std::string>>("Visited").Get<ObservableList<std::string>>().Add("Meadow");
    Stat<DictStat<std::string, int>>("Scores").Get<ObservableDict<std::string, int>>().Add("Meadow", 3);
    Stat<ObjectStat<Profile>>("Profile").Get<Profile>().SetLevel(7);
    StepSeconds(16);  // the periodic saver

    Relaunch();
    table = MakeTable();
    PlayerStats::Initialize(table);
    EXPECT_EQ(Stat<ListStat<std::string>>("Visited").Get<ObservableList<std::string>>()[0], "Meadow");
    EXPECT_EQ((Stat<DictStat<std::string, int>>("Scores").Get<ObservableDict<std::string, int>>()["Meadow"]),
              3);
    EXPECT_EQ(Stat<ObjectStat<Profile>>("Profile").Get<Profile>().level, 7);
}

TEST_F(StructuredStoreTest, ADamagedStoredTextFallsBackToTheDefaultAndIsKeptUntilANewSave) {
    // Two kinds of damage: the first text is cut off and is no JSON at all, the second is valid
    // JSON with a number where the name must be a string.
    Preferences::SetString("Visited", "[\"Meadow\", ");
    Preferences::SetString("Profile", "{\"name\": 5}");
    Preferences::Save();
    table = MakeTable();
    PlayerStats::Initialize(table);
    EXPECT_TRUE(
        log.Contains(engine::LogType::Error, "the stored value of the stat Visited could not be read"));
    EXPECT_TRUE(
        log.Contains(engine::LogType::Error, "the stored value of the stat Profile could not be read"));
    EXPECT_EQ(Stat<ListStat<std::string>>("Visited").Get<ObservableList<std::string>>().Count(), 0);
    EXPECT_EQ(Stat<ObjectStat<Profile>>("Profile").Get<Profile>().name, "new");

    // Falling back to the default must not mark a stat dirty, or this save would overwrite the
    // stored text.
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(OnDisk()->GetString("Visited"), "[\"Meadow\", ") << "kept for a later, fixed version";

    // Only Visited gets a real change, so only its text is replaced; Profile keeps the damaged
    // one.
    Stat<ListStat<std::string>>("Visited").Get<ObservableList<std::string>>().Add("Desert");
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(OnDisk()->GetString("Visited"), R"({"_list":["Desert"]})");
    EXPECT_EQ(OnDisk()->GetString("Profile"), "{\"name\": 5}");
}

}  // namespace
