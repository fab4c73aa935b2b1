#pragma once
// A typed key-value store in one SQLite file. Writes stay in memory until Save(), which writes every
// change in one transaction; reads see unsaved writes.
//
// Durability: the file runs in WAL mode with synchronous=NORMAL. A save appends its transaction to the
// write-ahead log and returns without waiting for the disk, so it costs the calling (frame) thread tens
// of microseconds. A killed process loses nothing that a save reported done: the operating system holds
// the written log and the next open replays it; a transaction cut off mid-write is ignored whole. A power
// cut can lose the saves since the last checkpoint (never more than about `checkpointDelay` plus the
// checkpoint's own time), rolling the file back to an earlier complete state, never to a mix. Checkpoints
// (the part that waits for the disk) run on a thread of the store's own with its own connection.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

enum class PrefType : int { Int = 1, Float = 2, String = 3, Int64 = 4 };

class PreferenceStore {
public:
    /// Opens (or creates) the file. A damaged file is logged, moved aside and replaced by a new one that
    /// holds the values that could still be read; when the file cannot be opened at all the store still
    /// works, in memory only.
    explicit PreferenceStore(std::filesystem::path path,
                             std::chrono::milliseconds checkpointDelay = std::chrono::milliseconds(1000));
    /// Saves what is unsaved and checkpoints it to the disk.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// False when the file could not be opened and nothing reaches the disk.
    bool IsPersistent() const { return db_ != nullptr; }

    bool HasKey(std::string_view key) const;
    /// The stored type of the key, or false when it is absent.
    bool TryGetType(std::string_view key, PrefType& type) const;
    /// Every key present, sorted (the stored state as a whole, for a snapshot).
    std::vector<std::string> Keys() const;

    // Each getter returns the default when the key is absent or holds a value of another type:
    // values are never converted between types.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    int64_t GetInt64(std::string_view key, int64_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // A setter replaces the key's value and type.
    void SetInt(std::string_view key, int32_t value);
    void SetInt64(std::string_view key, int64_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes every change since the last save in one transaction. A write that finds the file damaged
    /// heals it (as the open does) and writes again. False (and an error in the log) when the write
    /// failed; the changes then stay pending for the next save.
    bool Save();
    bool HasUnsavedChanges() const { return clearAll_ || !dirty_.empty(); }
    /// Checkpoints the checkpoint thread has finished, each one having copied the whole log into the
    /// database; for tests.
    int CheckpointsDone() const;

private:
    struct Entry {
        PrefType type = PrefType::Int;
        bool deleted = false;  // a tombstone until the deletion is saved
        bool dirty = false;
        int64_t integer = 0;
        float real = 0;
        std::string text;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;

    const Entry* Find(std::string_view key) const;
    Entry& Touch(std::string_view key, PrefType type);

    bool OpenFile();
    bool Load();
    void CloseFile();
    /// Moves the damaged file aside and opens a new one holding every value still in memory (those read
    /// from the damaged file and those not yet saved), to be written by the next Write().
    bool Heal(std::string_view reason);
    void MoveDamagedFileAside(std::string_view reason, size_t kept);
    bool Write();
    void LogWriteError(std::string_view what) const;
    bool Prepare();
    bool Exec(const char* sql);
    void LogSqliteError(std::string_view what) const;
    void RequestCheckpoint();
    void StopCheckpoints();
    void CheckpointLoop();

    // About 4 MB of log in 4 KB pages.
    static constexpr int kRestartLogFrames = 1000;

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;

    Map entries_;
    // Keys changed since the last save; the nodes of an unordered_map never move, so the pointers stay
    // valid until the entry is erased (only Save and DeleteAll erase, and both clear this list).
    std::vector<Map::value_type*> dirty_;
    bool clearAll_ = false;
    std::string damage_;  // why the last OpenFile found the file damaged, when it did
    int writeError_ = 0;
    std::string writeMessage_;

    // The checkpoint thread: started by the first save, woken by every save.
    std::chrono::milliseconds checkpointDelay_;
    std::thread checkpointer_;
    mutable std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointDue_ = false;
    bool checkpointStop_ = false;
    int checkpointsDone_ = 0;
};

}  // namespace engine
