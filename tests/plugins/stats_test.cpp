/*
 * Checks typed stats, the tables that hold them and the two stores that work on such tables:
 * PlayerStats, which keeps its values in the preferences, and TempStats, which serves as the
 * second, separate store. Initialize loads stored values into the table or writes the defaults;
 * from then on Set clamps, marks the stat dirty and raises Changed, and a save writes only the
 * dirty stats. That save is either called directly or made by a periodic saver on real time.
 * Reading through OnDisk shows what has reached the file, as opposed to what the running store
 * holds.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "engine/prefs/preferences.h"
#include "plugins/stats/player_stats.h"
#include "plugins/stats/temp_stats.h"
#include "plugins/stats/types/typed_stats.h"
#include "support/prefs_fixture.h"

using namespace Orvane::Plugins::OrvStats::Models;
using engine::Preferences;
using Plugins::OrvStats::PlayerStats;
using Plugins::OrvStats::TempStats;

namespace {

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kLongMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kLongMax = std::numeric_limits<int64_t>::max();

// Makes new stat objects on each call, so tables given to different stores, or used before and
// after a relaunch, share no state.
StatTable MakeTable() {
    return StatTable{
        {"Coins", std::make_shared<IntStat>(0, kIntMax)},
        {"Ratio", std::make_shared<FloatStat>(-1.0f, 1.0f, 0.5f)},
        {"Big", std::make_shared<LongStat>(kLongMin, kLongMax, 0)},
        {"When", std::make_shared<DateStat>()},
        {"Name", std::make_shared<StringStat>("anon")},
        {"Sound", std::make_shared<BoolStat>(true)},
    };
}

TEST(TypedStats, SetClampsAndCountsOnlyRealChanges) {
    IntStat coins(0, kIntMax, 7);
    int changed = 0;
    coins.Changed.Add([&] { ++changed; });
    // -5 is clamped to the minimum 0. What counts as a change is the clamped value against the old
    // one, here 0 against 7.
    EXPECT_TRUE(coins.Set<int32_t>(-5));
    EXPECT_EQ(coins.Get<int32_t>(), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(coins.IsDirty());
    // The flag stays set until someone clears it, so it is cleared here for the next check to mean
    // anything.
    coins.SetIsDirty(false);
    EXPECT_FALSE(coins.Set<int32_t>(0)) << "the same value after clamping is no change";
    EXPECT_FALSE(coins.IsDirty());
    EXPECT_EQ(changed, 1);

    FloatStat ratio(-1, 1);
    EXPECT_EQ(ratio.Current, -1.0f) << "the two-value constructor starts at the minimum";
    EXPECT_TRUE(ratio.Set(5.0f));
    EXPECT_EQ(ratio.Get<float>(), 1.0f);
    // The difference is the float epsilon, the smallest that a comparison with a tolerance would
    // be likely to swallow.
    EXPECT_TRUE(ratio.Set(1.0f - std::numeric_limits<float>::epsilon())) << "any difference is a change";

    LongStat big(10, 20);
    // The stat starts at its minimum 10, and the largest 64-bit value is cut down to 20.
    EXPECT_TRUE(big.Set<int64_t>(kLongMax));
    EXPECT_EQ(big.Current, 20);

    DateStat when;
    EXPECT_EQ(when.Get<DateTime>(), DateTime::MinValue());
    EXPECT_FALSE(when.Set(DateTime{-5})) << "clamped to the minimum it already holds";
    // Starts well above the minimum, so the same clamped value that changed nothing before is a
    // change here.
    DateStat later(DateTime::FromDate(2000, 1, 1));
    EXPECT_TRUE(later.Set(DateTime{-5}));
    EXPECT_EQ(later.Current, 0);

    StringStat name("a");
    EXPECT_FALSE(name.Set<std::string>("a")) << "text compares by content";
    EXPECT_TRUE(name.Set<std::string>("b"));

    IntStat unclamped(0, 5, 99);
    EXPECT_EQ(unclamped.Current, 99) << "no constructor clamps";
}

TEST(TypedStats, DatesFormatInTheInvariantForm) {
    std::string text;
    // The seconds added are 47109, which make 13:05:09, on a leap day.
    ASSERT_TRUE(DateTime::FromDate(2024, 2, 29).AddSeconds(13 * 3600 + 5 * 60 + 9).TryFormat(text));
    EXPECT_EQ(text, "02/29/2024 13:05:09");
    ASSERT_TRUE(DateTime::MaxValue().TryFormat(text));
    EXPECT_EQ(text, "12/31/9999 23:59:59");
    ASSERT_TRUE(DateTime::MinValue().TryFormat(text));
    EXPECT_EQ(text, "01/01/0001 00:00:00");
    // One tick beyond either end of the range is refused by returning false instead of giving a
    // wrong date.
    EXPECT_FALSE(DateTime{DateTime::kMaxTicks + 1}.TryFormat(text));
    EXPECT_FALSE(DateTime{-1}.TryFormat(text));
}

class StatStoreTest : public testing_support::PrefsRuntimeTest {
protected:
    void SetUp() override {
        PrefsRuntimeTest::SetUp();
        KestroLog::KesLog::IsDebugModeOn = true;
    }
    // The debug flag is static and would stay on for later tests if it were not switched off here.
    void TearDown() override {
        KestroLog::KesLog::IsDebugModeOn = false;
        PrefsRuntimeTest::TearDown();
    }
    // The store goes on working with the table it was given instead of a copy, so tests can look
    // at its entries directly, for instance at IsDirty after a save.
    StatTable table = MakeTable();
};

TEST_F(StatStoreTest, MisuseFailsWithTheDocumentedErrors) {
    PlayerStats::Initialize(table);
    StatTable temp = MakeTable();
    TempStats::Initialize(temp);

    // Runs the same checks on both stores. The argument only carries the type; its static
    // functions are called through S, and the template keyword is needed because S depends on the
    // parameter.
    auto checkStore = [](auto store) {
        using S = decltype(store);
        try {
            (void)S::template Get<float>("Coins");
            ADD_FAILURE() << "wrong type must throw";
        } catch (const InvalidCastException& e) {
            // Coins holds an int and is read as a float; the exception is expected to carry no
            // text.
            EXPECT_TRUE(e.Message().empty());
        }
        EXPECT_THROW(S::template Set<bool>("Coins", true), std::bad_cast);
        // A key that is not in the table is an error for reads and writes alike; a Set does not
        // create it.
        EXPECT_THROW((void)S::template Get<int32_t>("Missing"), std::out_of_range);
        EXPECT_THROW(S::template Set<int32_t>("Missing", 1), std::out_of_range);
        EXPECT_THROW((void)S::template GetMin<int32_t>("Ratio"), InvalidCastException);
        EXPECT_EQ(S::template GetMax<float>("Ratio"), 1.0f);
        EXPECT_EQ(S::template GetMin<int64_t>("Big"), kLongMin);
        try {
            (void)S::template GetMin<bool>("Sound");
            ADD_FAILURE() << "a bound of a bool must throw";
        } catch (const CustomStatException& e) {
            EXPECT_STREQ(e.what(), "Given Type: Boolean is NOT numerical");
        }
        EXPECT_THROW((void)S::template GetMax<DateTime>("When"), CustomStatException);
    };
    checkStore(PlayerStats{});
    checkStore(TempStats{});

    TempStats::Set<int32_t>("Coins", 42);
    // Both tables have an entry named Coins, so a value leaking from one store into the other
    // would show.
    EXPECT_EQ(TempStats::Get<int32_t>("Coins"), 42);
    EXPECT_EQ(PlayerStats::Get<int32_t>("Coins"), 0) << "the stores are separate";
    EXPECT_FALSE(Preferences::HasKey("TempOnly"));
}

// A stat whose value type the store cannot keep.
class DoubleStat final : public ValueStat<double> {
protected:
    double CurrentValue() const override { return 0; }
    bool WriteValue(const void*) override { return false; }
};

TEST_F(StatStoreTest, AStatOfAnUnsupportedTypeFailsWhenLoaded) {
    // Initialize has two paths, and both must refuse the type: with no stored value it tries to
    // write the default, and with one, as further below, it tries to load it.
    StatTable odd{{"Odd", std::make_shared<DoubleStat>()}};
    EXPECT_THROW(PlayerStats::Initialize(odd), InvalidCastException) << "nothing stored: the write fails";
    Preferences::SetInt("Odd", 1);
    try {
        PlayerStats::Initialize(odd);
        ADD_FAILURE() << "loading must throw";
    } catch (const InvalidCastException& e) {
        EXPECT_EQ(e.Message(), "Wrong Type Double in default player data dictionary ");
    }
}

TEST_F(StatStoreTest, AFreshInstallWritesDefaultsAndASecondLaunchReadsThemBackExactly) {
    PlayerStats::Initialize(table);
    {
        auto disk = OnDisk();  // before the first frame
        // The fallback of -1 differs from the stored 0, so a missing key cannot pass for a written
        // default.
        EXPECT_EQ(disk->GetInt("Coins", -1), 0);
        EXPECT_EQ(disk->GetFloat("Ratio"), 0.5f);
        EXPECT_EQ(disk->GetString("Name"), "anon");
        EXPECT_EQ(disk->GetInt("Sound", -1), 1) << "a bool is stored as 1 or 0";
        EXPECT_EQ(disk->GetInt64("When", -1), 0);
    }
    const int64_t exact = (int64_t{1} << 53) + 1;  // lost if it ever went through a double
    // The fraction of a second is there to show any rounding when the date is stored and read
    // back.
    const DateTime when = DateTime::FromDate(2031, 7, 4).AddSeconds(0.1234567);
    PlayerStats::Set<int64_t>("Big", exact);
    PlayerStats::Set("When", when);
    PlayerStats::Set("Name", "Zoë");
    PlayerStats::Set("Sound", false);
    PlayerStats::SaveDirtyStats();

    Relaunch();
    // A new table holds only defaults, so the values checked below can have come only from the
    // stored preferences.
    table = MakeTable();
    int before = 0;
    table.At("Big").Changed.Add([&] { ++before; });
    PlayerStats::Initialize(table);
    EXPECT_EQ(PlayerStats::Get<int64_t>("Big"), exact);
    EXPECT_EQ(PlayerStats::Get<DateTime>("When"), when);
    EXPECT_EQ(PlayerStats::Get<std::string>("Name"), "Zoë");
    EXPECT_FALSE(PlayerStats::Get<bool>("Sound"));
    EXPECT_EQ(PlayerStats::GetMin<int64_t>("Big"), kLongMin) << "a loaded stat keeps the table's bounds";

    int after = 0;
    // Listeners have to be added after Initialize: loading puts a new stat in the table's entry,
    // and one added earlier stays with the old stat.
    table.At("Big").Changed.Add([&] { ++after; });
    PlayerStats::Set<int64_t>("Big", kLongMax);
    EXPECT_EQ(before, 0) << "the entry was replaced by the loaded one";
    EXPECT_EQ(after, 1);
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(OnDisk()->GetInt64("Big"), kLongMax);
}

TEST_F(StatStoreTest, StoredValuesAreLoadedAsTheyAreAndInvalidDatesKeepTheDefault) {
    // Lies below the minimum of 0 in the table, which the game's own Set would not let through.
    Preferences::SetInt("Coins", -30);
    Preferences::SetInt64("When", DateTime::kMaxTicks + 1);
    PlayerStats::Initialize(table);
    EXPECT_EQ(PlayerStats::Get<int32_t>("Coins"), -30) << "loading does not clamp";
    // Moves the stored -30 to the clamped 0, so the stat is within its bounds again after one
    // write.
    PlayerStats::Set<int32_t>("Coins", -1);
    EXPECT_EQ(PlayerStats::Get<int32_t>("Coins"), 0) << "the next Set does";
    EXPECT_EQ(PlayerStats::Get<DateTime>("When"), DateTime::MinValue());
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "When can not be represented as string with current language info. Culture: "))
        << log.Dump();
}

TEST_F(StatStoreTest, AStoredValueOfAnotherTypeReadsAsTheDefaultWithOneWarning) {
    table = StatTable{{"Level", std::make_shared<IntStat>(1, kIntMax, 1)},
                      {"Ratio", std::make_shared<FloatStat>(-1.0f, 1.0f, 0.5f)},
                      {"Name", std::make_shared<StringStat>("anon")}};
    // The text is not parsed: Level reads as its default 1, not as 7.
    Preferences::SetString("Level", "7");
    Preferences::SetInt("Ratio", 1);
    Preferences::SetFloat("Name", 2.0f);
    PlayerStats::Initialize(table);
    EXPECT_EQ(PlayerStats::Get<int32_t>("Level"), 1);
    EXPECT_EQ(PlayerStats::Get<float>("Ratio"), 0.5f);
    EXPECT_EQ(PlayerStats::Get<std::string>("Name"), "anon");
    for (const char* key : {"Level", "Ratio", "Name"})
        EXPECT_TRUE(
            log.Contains(engine::LogType::Warning, std::string("the stat ") + key + " has another type"))
            << log.Dump();
    // After a Set and a save the key holds a value of the stat's own type and replaces the text.
    PlayerStats::Set<int32_t>("Level", 3);
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(OnDisk()->GetInt("Level"), 3);
}

TEST_F(StatStoreTest, OnlyDirtyStatsAreWritten) {
    PlayerStats::Initialize(table);
    // Written behind the store's back after loading. The Coins stat is not dirty, so its own value
    // of 0 must not overwrite this one.
    Preferences::SetInt("Coins", 555);  // someone else's write under the key
    PlayerStats::Set<std::string>("Name", "x");
    PlayerStats::SaveDirtyStats();
    EXPECT_EQ(Preferences::GetInt("Coins"), 555) << "an unchanged stat is never rewritten";
    EXPECT_EQ(OnDisk()->GetString("Name"), "x");
    EXPECT_FALSE(table.At("Name").IsDirty());
}

TEST_F(StatStoreTest, ThePeriodicSaverWritesEveryFifteenSecondsOfRealTime) {
    PlayerStats::Initialize(table);
    // The saver saves on its first pass and counts 15 s from there, which is why this Step comes
    // before any change.
    Step();  // the saver's first pass
    StepSeconds(2.0);
    clock().SetTimeScale(0);  // game time stands still; the saver counts real time
    PlayerStats::Set<int32_t>("Coins", 9);
    // 2 + 12.5 = 14.5 s have passed since that first save; the next second brings it to 15.5, past
    // the 15.
    StepSeconds(12.5);
    EXPECT_EQ(OnDisk()->GetInt("Coins"), 0) << "14.5 s after the first save: not yet";
    StepSeconds(1.0);
    EXPECT_EQ(OnDisk()->GetInt("Coins"), 9) << "15 s after the first save";
    EXPECT_FALSE(table.At("Coins").IsDirty());
}

TEST_F(StatStoreTest, ASecondInitializeKeepsTheFirstSaver) {
    PlayerStats::Initialize(table);
    StatTable second = MakeTable();
    PlayerStats::Initialize(second);
    // The second call leaves the running saver in place and only logs, but the table does change
    // hands, as the save below shows.
    EXPECT_TRUE(log.Contains("Coroutine ALREADY exists!")) << log.Dump();
    Step();
    PlayerStats::Set<int32_t>("Coins", 3);
    StepSeconds(15.1);
    EXPECT_EQ(OnDisk()->GetInt("Coins"), 3) << "the saver works on the new table";
}

// The child changes a stat, reaches a save point, changes another and is killed before the next one.
TEST_F(StatStoreTest, AStoreKilledMidRunLosesOnlyWhatChangedAfterTheLastSavePoint) {
    // The child writes one byte to this pipe when it is ready to be killed, so the parent does not
    // have to guess by waiting.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string path = file.string();
    // The preferences and the runtime are closed before the fork, so the child inherits neither
    // and opens its own on the same path.
    Preferences::Close();
    runtime.reset();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        Preferences::Open(path);
        engine::Runtime rt;
        StatTable stats = MakeTable();
        PlayerStats::Initialize(stats);
        // The first pass of the saver, from which the 15 s are counted.
        rt.Step(0.1f);
        PlayerStats::Set<int32_t>("Coins", 100);
        PlayerStats::Set<int64_t>("Big", kLongMax);
        // 160 steps of 0.1 s make 16 s, enough for the next save to take in Coins = 100 and Big.
        for (int i = 0; i < 160; ++i) rt.Step(0.1f);  // past the periodic save at 15 s
        PlayerStats::Set<int32_t>("Coins", 200);
        PlayerStats::Set("Name", "lost");
        rt.Step(0.1f);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        // Waits here for the signal, so the child never leaves the scope and no destructor gets a
        // chance to save.
        for (;;) pause();
    }
    // The parent gives up its own write end. If the child died early, read would then return 0 and
    // the test would fail instead of hanging.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so nothing can be written on the way out.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure the child was ended by a signal and did not exit on its own, for example through
    // _exit(3).
    ASSERT_TRUE(WIFSIGNALED(status));

    auto disk = OnDisk();
    // Coins has the value from the save, not the later 200, and Name still has its default because
    // its only change came after that save.
    EXPECT_EQ(disk->GetInt("Coins"), 100);
    EXPECT_EQ(disk->GetInt64("Big"), kLongMax);
    EXPECT_EQ(disk->GetString("Name"), "anon");
    // The member was emptied before the fork; this gives the fixture a runtime again before it is
    // torn down.
    runtime = std::make_unique<engine::Runtime>();
}

}  // namespace
