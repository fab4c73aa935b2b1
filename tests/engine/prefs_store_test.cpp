/*
 * Checks the preference store from outside: values written through one PreferenceStore are read
 * back through another opened on the same path, so a pass shows that the data reached the file and
 * not just memory. The fixture gives each test a new directory with a file path inside it and
 * removes the directory afterwards. Later tests first put the file in a bad state, by writing
 * junk, editing an index page, placing a folder at the path or killing a writing process, and then
 * look at what the next store reports and recovers. The last two use the static Preferences facade
 * and the environment, which outlive a single test.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/prefs/preferences.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogType;
using engine::PreferenceStore;

namespace {

class PrefsTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = testing_support::MakeTempDir("bumpa-prefs");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a path
        // relative to the working directory.
        ASSERT_FALSE(dir_.empty());
        file_ = dir_ / "prefs.db";
    }
    // Removing the whole directory also takes the logs and moved-aside copies that tests leave
    // beside the file.
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    // SetUp only names this path and creates nothing there, so the first store opened on it meets
    // a missing file.
    fs::path file_;
};

TEST_F(PrefsTest, EveryTypeRoundTripsExactlyThroughTheFile) {
    // Values that a conversion on the way could change: the sign of zero, a fraction with no exact
    // binary form, the lowest finite float, the smallest subnormal, both infinities and NaN.
    const float floats[] = {0.0f,
                            -0.0f,
                            0.1f,
                            -3.4028235e38f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const int64_t longs[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), -1,
                             9007199254740993LL /* 2^53 + 1: lost if it ever went through a double */};
    // UTF-8 bytes, quotes with SQL behind them and a zero byte in the middle. Without the
    // std::string around the literal, adding '\0' would be pointer arithmetic and the zero byte
    // would be lost.
    const std::string text = std::string("caf\xc3\xa9 'quoted'; DROP TABLE prefs; --\n") + '\0' + "after nul";
    {
        PreferenceStore store(file_);
        store.SetInt("intMin", std::numeric_limits<int32_t>::min());
        store.SetInt("intMax", std::numeric_limits<int32_t>::max());
        for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < std::size(longs); ++i) store.SetInt64("l" + std::to_string(i), longs[i]);
        store.SetString("text", text);
        store.SetString("empty", "");
        ASSERT_TRUE(store.Save());
    }
    // The first store is gone by now, so what this one returns can only come from the file.
    PreferenceStore store(file_);
    EXPECT_EQ(store.GetInt("intMin"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store.GetInt("intMax"), std::numeric_limits<int32_t>::max());
    for (size_t i = 0; i < std::size(floats); ++i) {
        // 42 is not among the stored values, so a missing key or a wrong type shows as a mismatch.
        float got = store.GetFloat("f" + std::to_string(i), 42.0f);
        // NaN never equals itself, so it gets its own test and its payload bits are not compared.
        // The other values are compared by bit pattern, because == would accept 0.0f for -0.0f.
        if (std::isnan(floats[i]))
            EXPECT_TRUE(std::isnan(got)) << i;
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << i;
    }
    for (size_t i = 0; i < std::size(longs); ++i)
        EXPECT_EQ(store.GetInt64("l" + std::to_string(i)), longs[i]) << i;
    EXPECT_EQ(store.GetString("text"), text);
    // An empty string is a stored value and not an absent one: the key exists and the default is
    // not used.
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "default"), "");
}

TEST_F(PrefsTest, ReadingWithAnotherTypeGivesTheDefaultAndSettingReplacesTheType) {
    PreferenceStore store(file_);
    store.SetInt("k", 7);
    // The key holds an int, so the other getters behave as if it were missing. Nothing is
    // converted, not even the int 7 to an int64 7.
    EXPECT_EQ(store.GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(store.GetInt64("k", -2), -2);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetInt("missing", 9), 9);

    store.SetString("k", "seven");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "seven");
    ASSERT_TRUE(store.Save());
    // A reopened store must know the new type from the file, not only the new text.
    PreferenceStore reopened(file_);
    engine::PrefType type{};
    ASSERT_TRUE(reopened.TryGetType("k", type));
    EXPECT_EQ(type, engine::PrefType::String);
}

TEST_F(PrefsTest, UnsavedWritesAreReadableButLostWithoutSave) {
    {
        PreferenceStore store(file_);
        store.SetInt("saved", 1);
        ASSERT_TRUE(store.Save());
        // From here memory and file differ: the getters answer 2 and 3, while the file keeps 1 and
        // has no unsaved key.
        store.SetInt("saved", 2);
        store.SetInt("unsaved", 3);
        EXPECT_EQ(store.GetInt("saved"), 2);
        EXPECT_EQ(store.GetInt("unsaved"), 3);
        // Reopening the same file while this store still holds its changes, as a crash would leave it.
        PreferenceStore other(file_);
        EXPECT_EQ(other.GetInt("saved"), 1);
        EXPECT_FALSE(other.HasKey("unsaved"));
    }
    // Closing saves.
    PreferenceStore store(file_);
    EXPECT_EQ(store.GetInt("saved"), 2);
    EXPECT_EQ(store.GetInt("unsaved"), 3);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAllReachTheFile) {
    {
        PreferenceStore store(file_);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetString("c", "3");
        ASSERT_TRUE(store.Save());
        store.DeleteKey("a");
        EXPECT_FALSE(store.HasKey("a"));
        // Deleting a key that was never stored is allowed and must not make the next save fail.
        store.DeleteKey("never-there");
        ASSERT_TRUE(store.Save());
    }
    {
        PreferenceStore store(file_);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b"), 2);
        // This and the write after it are both pending until the save, which has to apply them in
        // this order, or "after" would go with the rest.
        store.DeleteAll();
        store.SetInt("after", 5);  // a write after DeleteAll survives it
        EXPECT_FALSE(store.HasKey("b"));
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    PreferenceStore store(file_);
    EXPECT_FALSE(store.HasKey("b"));
    // The second store never touched c by name, so its absence shows that DeleteAll clears the
    // rows in the file and not only the keys used in that session.
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("after"), 5);
}

TEST_F(PrefsTest, DeletedThenSetAgainBeforeSaveKeepsTheNewValue) {
    PreferenceStore store(file_);
    store.SetInt("k", 1);
    ASSERT_TRUE(store.Save());
    // The save finds a delete and a set for the same key, and the later call must win. The type
    // changes as well, so the old int row cannot pass for the new value.
    store.DeleteKey("k");
    store.SetFloat("k", 2.5f);
    ASSERT_TRUE(store.Save());
    PreferenceStore reopened(file_);
    EXPECT_EQ(reopened.GetFloat("k"), 2.5f);
}

TEST_F(PrefsTest, DamagedFileIsReportedMovedAsideAndReplacedByAnEmptyStore) {
    struct Case {
        const char* name;
        std::string content;
    };
    std::string header = "SQLite format 3";
    // A string built from the literal stops before its terminator, so the zero byte is added by
    // hand: 15 characters and this one make the 16 bytes that open an SQLite file.
    header.push_back('\0');
    const Case cases[] = {
        {"garbage", std::string(4096, '\x5a')},
        {"database header followed by garbage", header + std::string(8192, '\x07')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in an empty directory, or the copy moved aside by the case before would
        // be counted again.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(file_, std::ios::binary) << c.content;

        // The capture starts before the store opens, so it also holds what the constructor logs.
        LogCapture log;
        {
            PreferenceStore store(file_);
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_FALSE(store.HasKey("anything"));
            store.SetInt("fresh", 1);
            EXPECT_TRUE(store.Save());
        }
        EXPECT_TRUE(log.Contains(LogType::Error, file_.string())) << log.Dump();

        int aside = 0;
        for (auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal")) {
                ++aside;
                std::ifstream in(entry.path(), std::ios::binary);
                // Reads to the end of the file: the {} becomes a default iterator, which marks the
                // end of the stream. The copy must match byte for byte, since it is what remains
                // of the user's data.
                std::string kept((std::istreambuf_iterator<char>(in)), {});
                EXPECT_EQ(kept, c.content);
            }
        }
        EXPECT_EQ(aside, 1);
        PreferenceStore reopened(file_);
        EXPECT_EQ(reopened.GetInt("fresh"), 1);
    }
}

// Runs SQL on the file through a connection of the test's own, as another program would.
void RunSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // The error pointer stays null on success, hence the fallback text; sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Counts the databases moved aside and leaves out their -wal files, so one repair counts as one
// even when a log was moved along with it.
int DamagedCopies(const fs::path& dir) {
    int n = 0;
    for (auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal")) ++n;
    }
    return n;
}

// Damage that the quick check lets through: the index entry of one key names a row that is not there.
void PointIndexEntryAtAMissingRow(const fs::path& file, const std::string& key) {
    // Stays 0 if no index is found, which the check further down turns into a failure before the
    // seek could go to a negative offset.
    int root = 0;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // The page is edited in the database file itself, so changes still in the write-ahead log
        // are copied there first. Otherwise the log's version of the page could hide the edit.
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_exec(
            db, "SELECT rootpage FROM sqlite_master WHERE type = 'index'",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &root, nullptr);
        sqlite3_close(db);
    }
    ASSERT_GT(root, 0);
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    std::string page(4096, '\0');
    // SQLite counts pages from 1, so page 3 starts at byte 8192. This relies on the file having
    // 4096-byte pages.
    io.seekg((root - 1) * 4096);
    io.read(page.data(), 4096);
    // In an index record the header comes right before the values and the key is the first value,
    // so the byte in front of the key's text is the last one of the header.
    size_t at = page.find(key);
    ASSERT_NE(at, std::string::npos);
    // The record header's last serial type is the row id's: 8 is the constant 0, a row that never exists.
    io.seekp((root - 1) * 4096 + static_cast<std::streamoff>(at) - 1);
    io.put('\x08');
}

TEST_F(PrefsTest, DamageTheQuickCheckMissesIsHealedKeepingWhatCanBeRead) {
    // Found when the store opens, and found by a save when it happens while the store is open.
    for (bool whileOpen : {false, true}) {
        SCOPED_TRACE(whileOpen ? "while open" : "at open");
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        {
            PreferenceStore store(file_);
            store.SetInt("PlayerLevel", 5);
            store.SetInt64("CurrencyAmount", 120);
            store.SetString("settings", "{}");
            ASSERT_TRUE(store.Save());
        }
        LogCapture log;
        std::unique_ptr<PreferenceStore> store;
        if (whileOpen) {
            // The store opens while the file is sound, then a second connection changes the schema
            // under it. The new schema_version makes the store's connection read the schema again
            // instead of using its cached one.
            store = std::make_unique<PreferenceStore>(file_);
            // The index now points into the table: the next write finds the file malformed.
            RunSql(file_,
                   "PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage = (SELECT rootpage FROM "
                   "sqlite_master WHERE name = 'prefs') WHERE type = 'index'; PRAGMA schema_version=100;");
        } else {
            PointIndexEntryAtAMissingRow(file_, "PlayerLevel");
            store = std::make_unique<PreferenceStore>(file_);
        }
        EXPECT_TRUE(store->IsPersistent());
        // In the "at open" case this is the key whose index entry was broken, so a lookup through
        // the index alone could miss it.
        EXPECT_EQ(store->GetInt("PlayerLevel"), 5);
        // In the "while open" case this is the store's first write since the damage: the save has
        // to repair the file and still store the 6.
        store->SetInt("PlayerLevel", 6);
        EXPECT_TRUE(store->Save()) << log.Dump();
        store.reset();
        EXPECT_TRUE(log.Contains(LogType::Error, "is damaged")) << log.Dump();
        EXPECT_EQ(DamagedCopies(dir_), 1);

        // A second capture covers the reopening alone: a lasting repair causes no error and no
        // further copy the next time.
        LogCapture next;
        PreferenceStore reopened(file_);
        EXPECT_EQ(reopened.GetInt("PlayerLevel"), 6);
        EXPECT_EQ(reopened.GetInt64("CurrencyAmount"), 120);
        EXPECT_EQ(reopened.GetString("settings"), "{}");
        EXPECT_FALSE(next.Contains(LogType::Error, "")) << next.Dump();
        EXPECT_EQ(DamagedCopies(dir_), 1);
    }
}

TEST_F(PrefsTest, FileThatCannotBeOpenedLeavesAWorkingStoreInMemory) {
    fs::create_directories(file_);  // a folder where the file should be
    LogCapture log;
    PreferenceStore store(file_);
    // With no usable file the store works from memory: sets and gets succeed, Save returns false
    // and the folder stays in place.
    EXPECT_FALSE(store.IsPersistent());
    EXPECT_TRUE(log.Contains(LogType::Error, file_.string())) << log.Dump();
    store.SetInt("k", 3);
    EXPECT_EQ(store.GetInt("k"), 3);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(fs::is_directory(file_));
}

TEST_F(PrefsTest, KilledWriterLeavesEverySaveThatReturned) {
    // With checkpoints held back (the default) and with one running during every save.
    for (int delayMs : {1000, 0}) {
        SCOPED_TRACE(delayMs);
        fs::path file = dir_ / ("killed-" + std::to_string(delayMs) + ".db");
        // The parent kills the child after this many acknowledged saves. The child does not stop
        // there, so the kill can land in the middle of a later save.
        constexpr int kSaves = 40;
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ack[0]);
            engine::Log::SetConsoleEnabled(false);
            // Opened after the fork, because an SQLite connection must not be carried across one.
            PreferenceStore store(file, std::chrono::milliseconds(delayMs));
            // The child never leaves this loop except by _exit or the kill; returning would run
            // the rest of the tests a second time in the child.
            for (int i = 1;; ++i) {
                // Every save rewrites earlier keys too, so a torn transaction would show as a wrong value.
                store.SetInt("count", i);
                store.SetString("k" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
                // The sum of 1 to i, 820 for i = 40, which ties this key to count: a file with one
                // updated and the other not would hold half a save.
                store.SetInt64("sum", static_cast<int64_t>(i) * (i + 1) / 2);
                if (!store.Save()) _exit(3);
                // Sent only after Save returned true, so each byte the parent reads stands for a
                // save that must survive the kill.
                char b = 1;
                if (write(ack[1], &b, 1) != 1) _exit(4);
            }
        }
        // The parent gives up its write end so that read returns 0 if the child dies early; with
        // it open, the loop would wait forever.
        close(ack[1]);
        int acked = 0;
        char b;
        while (acked < kSaves && read(ack[0], &b, 1) == 1) ++acked;
        kill(child, SIGKILL);
        int status = 0;
        // Waiting also makes sure that the child is gone, and its file locks with it, before the
        // parent opens the file.
        waitpid(child, &status, 0);
        close(ack[0]);
        ASSERT_EQ(acked, kSaves);
        // Tells the kill apart from an _exit after a failed save or write.
        ASSERT_TRUE(WIFSIGNALED(status));

        PreferenceStore store(file);
        int count = store.GetInt("count");
        // The count may be above 40, as the child can finish more saves before the signal arrives.
        // The checks below therefore follow the count found in the file.
        EXPECT_GE(count, kSaves);
        EXPECT_EQ(store.GetInt64("sum"), static_cast<int64_t>(count) * (count + 1) / 2);
        for (int i = 1; i <= count; ++i)
            EXPECT_EQ(store.GetString("k" + std::to_string(i)),
                      std::string(200, static_cast<char>('a' + i % 26)))
                << i;
        // A key beyond the count would belong to a save that was only partly applied.
        EXPECT_FALSE(store.HasKey("k" + std::to_string(count + 1)));
    }
}

TEST_F(PrefsTest, CheckpointsCopySavesIntoTheDatabaseWhileOpenAndAClosedStoreLeavesNoLog) {
    {
        PreferenceStore store(file_, std::chrono::milliseconds(0));
        store.SetInt("a", 1);
        store.SetString("b", std::string(5000, 'b'));  // more than a page
        ASSERT_TRUE(store.Save());
        // The checkpoint thread gets there on its own; nothing here waits for the disk.
        for (int i = 0; i < 2500 && store.CheckpointsDone() == 0; ++i) usleep(2000);
        // The wait gives up after 2500 rounds of 2 ms, about 5 seconds, so a checkpoint that never
        // comes fails here instead of hanging.
        ASSERT_GE(store.CheckpointsDone(), 1);
        // The database file alone, without its log, as a power cut would leave it once the log was lost.
        fs::copy_file(file_, dir_ / "alone.db");
        {
            PreferenceStore alone(dir_ / "alone.db");
            EXPECT_EQ(alone.GetInt("a"), 1);
            EXPECT_TRUE(alone.GetString("b") == std::string(5000, 'b'));
        }
        // Gives the log new content before the close, which must reach the database before the log
        // is removed, or the reopened store would read 1.
        store.SetInt("a", 2);
        ASSERT_TRUE(store.Save());
    }
    EXPECT_FALSE(fs::exists(file_.string() + "-wal"));
    PreferenceStore reopened(file_);
    EXPECT_EQ(reopened.GetInt("a"), 2);
}

TEST_F(PrefsTest, FacadeOpensInTheDataDirectoryAndSavesOnClose) {
    engine::Preferences::UseDataDirectory(dir_ / "data");
    EXPECT_EQ(engine::Preferences::DataDirectory(), dir_ / "data");
    engine::Preferences::SetInt64("big", std::numeric_limits<int64_t>::max());
    engine::Preferences::SetString("name", "value");
    engine::Preferences::Close();
    EXPECT_TRUE(fs::exists(dir_ / "data" / engine::Preferences::kFileName));

    // The facade opens again by itself after Close. Save was not called before, so the value is
    // there because Close saved it.
    EXPECT_EQ(engine::Preferences::GetInt64("big"), std::numeric_limits<int64_t>::max());
    engine::Preferences::DeleteAll();
    EXPECT_TRUE(engine::Preferences::Save());
    EXPECT_FALSE(engine::Preferences::HasKey("name"));
    // The facade outlives the test, so it is closed before TearDown deletes its directory.
    engine::Preferences::Close();
}

TEST(PrefsDataDirectory, FollowsXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv and unsetenv can invalidate the pointer from getenv; after this,
    // oldXdg only tells whether the variable was set.
    std::string keepXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(engine::Preferences::DefaultDataDirectory(), fs::path("/tmp/xdg-data/bumpa"));
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(engine::Preferences::DefaultDataDirectory(), fs::path(home) / ".local/share/bumpa");
    }
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state.
    if (oldXdg) setenv("XDG_DATA_HOME", keepXdg.c_str(), 1);
}

}  // namespace
