#include "engine/prefs/preference_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/log.h"

namespace engine {

namespace {

bool IsDamage(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Timestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Steps a statement to its end and leaves it ready for the next use.
int Run(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

PreferenceStore::PreferenceStore(std::filesystem::path path, std::chrono::milliseconds checkpointDelay)
    : path_(std::move(path)), checkpointDelay_(checkpointDelay) {
    if (OpenFile()) return;
    if (db_ == nullptr) return;  // could not open at all; already logged
    std::string reason = damage_;
    if (reason.empty() && IsDamage(sqlite3_errcode(db_))) reason = sqlite3_errmsg(db_);
    if (reason.empty()) {
        LogSqliteError("could not be opened; preferences are kept in memory only");
        CloseFile();
        entries_.clear();
        return;
    }
    if (Heal(reason) && HasUnsavedChanges() && !Write())
        LogWriteError("could not take the values kept from the damaged file; they stay pending");
}

PreferenceStore::~PreferenceStore() {
    if (HasUnsavedChanges()) Save();
    StopCheckpoints();
    CloseFile();  // the last connection to close checkpoints what is left and syncs it
}

void PreferenceStore::RequestCheckpoint() {
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointDue_ = true;
    }
    if (!checkpointer_.joinable()) checkpointer_ = std::thread([this] { CheckpointLoop(); });
    checkpointWake_.notify_one();
}

void PreferenceStore::StopCheckpoints() {
    if (!checkpointer_.joinable()) return;
    {
        std::lock_guard lock(checkpointMutex_);
        checkpointStop_ = true;
    }
    checkpointWake_.notify_one();
    checkpointer_.join();
    // The next save starts a new thread (after a heal, on the new file).
    std::lock_guard lock(checkpointMutex_);
    checkpointStop_ = false;
    checkpointDue_ = false;
}

int PreferenceStore::CheckpointsDone() const {
    std::lock_guard lock(checkpointMutex_);
    return checkpointsDone_;
}

void PreferenceStore::CheckpointLoop() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;  // the frame thread's connection still works; its close checkpoints
    }
    sqlite3_busy_timeout(db, 1000);
    // A connection learns that the file runs in WAL mode only when it first reads it; until then a
    // checkpoint on it is a silent no-op that reports success.
    bool inWal = false;
    int logFrames = 0;
    std::unique_lock lock(checkpointMutex_);
    while (!checkpointStop_) {
        checkpointWake_.wait(lock, [this] { return checkpointDue_ || checkpointStop_; });
        if (checkpointStop_) break;
        // Let a burst of saves gather into one checkpoint.
        checkpointWake_.wait_for(lock, checkpointDelay_, [this] { return checkpointStop_; });
        checkpointDue_ = false;
        lock.unlock();
        if (!inWal)
            inWal = sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr) ==
                    SQLITE_OK;
        // Passive: never waits for the frame thread's writes; what a write adds meanwhile waits for the
        // next round. Saves that keep coming while a checkpoint runs can keep the log from ever starting
        // over, so once it is long the checkpoint holds the next save until the log can restart. The
        // checkpoint syncs the log, then the database.
        int mode = logFrames > kRestartLogFrames ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
        int backfilled = 0;
        int rc = inWal ? sqlite3_wal_checkpoint_v2(db, "main", mode, &logFrames, &backfilled) : SQLITE_ERROR;
        lock.lock();
        if (rc == SQLITE_OK && backfilled == logFrames) ++checkpointsDone_;
        // Saves that landed during the round have to reach the disk too, even if none follows them.
        if (rc == SQLITE_OK && backfilled != logFrames) checkpointDue_ = true;
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

bool PreferenceStore::OpenFile() {
    damage_.clear();
    std::error_code ec;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (db_ == nullptr)
            Log::Error(fmt::format("Preferences file {} could not be opened: out of memory", path_.string()));
        return false;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another process holding the file briefly should not cost a save.
    sqlite3_busy_timeout(db_, 1000);

    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr) != SQLITE_OK) return false;
    rc = sqlite3_step(stmt);
    std::string mode = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return false;
    if (mode != "wal")
        Log::Warning(fmt::format("Preferences file {} runs in {} mode, not WAL", path_.string(), mode));

    // Commits do not wait for the disk; checkpoints (off the frame thread) do. See the header.
    // A log that started over keeps its length on disk; the limit gives the space back.
    if (!Exec("PRAGMA synchronous=NORMAL") || !Exec("PRAGMA wal_autocheckpoint=0") ||
        !Exec("PRAGMA journal_size_limit=1048576"))
        return false;

    // The full check, not the quick one: an index that disagrees with its table passes the quick check
    // and then fails every save. The file holds a few hundred rows, so the check costs well under a frame.
    if (sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &stmt, nullptr) != SQLITE_OK) return false;
    rc = sqlite3_step(stmt);
    std::string check = rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return false;
    if (check != "ok") {
        damage_ = "integrity check: " + check;
        Load();  // what can still be read goes into the healed store
        return false;
    }

    if (!Exec(
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"))
        return false;
    return Prepare() && Load();
}

bool PreferenceStore::Exec(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc = Run(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

bool PreferenceStore::Prepare() {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } const list[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&upsert_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"},
        {&delete_, "DELETE FROM prefs WHERE key = ?1"},
        {&deleteAll_, "DELETE FROM prefs"},
    };
    for (auto& s : list)
        if (sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr) != SQLITE_OK)
            return false;
    return true;
}

bool PreferenceStore::Load() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    int rc;
    int skipped = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        sqlite3_column_bytes(stmt, 0));
        int type = sqlite3_column_int(stmt, 1);
        int column = sqlite3_column_type(stmt, 2);
        Entry e;
        e.type = static_cast<PrefType>(type);
        bool ok = true;
        switch (e.type) {
            case PrefType::Int:
            case PrefType::Int64:
                e.integer = sqlite3_column_int64(stmt, 2);
                ok = column == SQLITE_INTEGER &&
                     (e.type == PrefType::Int64 || (e.integer >= std::numeric_limits<int32_t>::min() &&
                                                    e.integer <= std::numeric_limits<int32_t>::max()));
                break;
            case PrefType::Float:
                // SQLite stores a NaN as NULL.
                e.real = column == SQLITE_NULL ? std::numeric_limits<float>::quiet_NaN()
                                               : static_cast<float>(sqlite3_column_double(stmt, 2));
                ok = column == SQLITE_FLOAT || column == SQLITE_INTEGER || column == SQLITE_NULL;
                break;
            case PrefType::String:
                e.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                              sqlite3_column_bytes(stmt, 2));
                ok = column == SQLITE_TEXT;
                break;
            default:
                ok = false;
        }
        if (!ok) {
            ++skipped;
            continue;
        }
        entries_.insert_or_assign(std::move(key), std::move(e));
    }
    sqlite3_finalize(stmt);
    if (skipped > 0)
        Log::Warning(fmt::format("Preferences file {}: ignored {} value(s) of an unknown form",
                                 path_.string(), skipped));
    return rc == SQLITE_DONE;
}

void PreferenceStore::CloseFile() {
    for (sqlite3_stmt** s : {&begin_, &commit_, &rollback_, &upsert_, &delete_, &deleteAll_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool PreferenceStore::Heal(std::string_view reason) {
    StopCheckpoints();
    CloseFile();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.deleted) {
            it = entries_.erase(it);
            continue;
        }
        it->second.dirty = false;
        ++it;
    }
    dirty_.clear();
    clearAll_ = false;  // the new file starts empty anyway
    MoveDamagedFileAside(reason, entries_.size());
    if (!OpenFile()) {
        if (db_) LogSqliteError("could not be created; preferences are kept in memory only");
        CloseFile();
        return false;
    }
    for (auto& node : entries_) {
        if (node.second.dirty) continue;
        node.second.dirty = true;
        dirty_.push_back(&node);
    }
    return true;
}

void PreferenceStore::MoveDamagedFileAside(std::string_view reason, size_t kept) {
    std::string base = path_.string() + ".corrupt-" + Timestamp();
    std::string aside = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(aside, ec); ++n) aside = fmt::format("{}-{}", base, n);
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        Log::Error(
            fmt::format("Preferences file {} is damaged ({}) and could not be moved aside ({}); removing it",
                        path_.string(), reason, ec.message()));
        std::filesystem::remove(path_, ec);
    } else {
        Log::Error(fmt::format(
            "Preferences file {} is damaged ({}); moved it to {} and started a new store with the {} "
            "value(s) that could still be read",
            path_.string(), reason, aside, kept));
    }
    // The write-ahead log belongs to the damaged file: keep it with the copy, never replay it into the new
    // one.
    std::filesystem::path wal = path_.string() + "-wal";
    if (std::filesystem::exists(wal, ec)) {
        std::filesystem::rename(wal, aside + "-wal", ec);
        if (ec) std::filesystem::remove(wal, ec);
    }
    std::filesystem::remove(path_.string() + "-shm", ec);
}

void PreferenceStore::LogWriteError(std::string_view what) const {
    Log::Error(fmt::format("Preferences file {} {}: {} (SQLite code {})", path_.string(), what,
                           db_ ? writeMessage_ : "no connection", db_ ? writeError_ : 0));
}

void PreferenceStore::LogSqliteError(std::string_view what) const {
    Log::Error(fmt::format("Preferences file {} {}: {} (SQLite code {})", path_.string(), what,
                           db_ ? sqlite3_errmsg(db_) : "no connection",
                           db_ ? sqlite3_extended_errcode(db_) : 0));
}

const PreferenceStore::Entry* PreferenceStore::Find(std::string_view key) const {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.deleted) return nullptr;
    return &it->second;
}

PreferenceStore::Entry& PreferenceStore::Touch(std::string_view key, PrefType type) {
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(std::string(key), Entry{}).first;
    Entry& e = it->second;
    e.type = type;
    e.deleted = false;
    if (!e.dirty) {
        e.dirty = true;
        dirty_.push_back(&*it);
    }
    return e;
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : entries_)
        if (!entry.deleted) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool PreferenceStore::TryGetType(std::string_view key, PrefType& type) const {
    const Entry* e = Find(key);
    if (e) type = e->type;
    return e != nullptr;
}

int32_t PreferenceStore::GetInt(std::string_view key, int32_t defaultValue) const {
    const Entry* e = Find(key);
    return e && e->type == PrefType::Int ? static_cast<int32_t>(e->integer) : defaultValue;
}

int64_t PreferenceStore::GetInt64(std::string_view key, int64_t defaultValue) const {
    const Entry* e = Find(key);
    return e && e->type == PrefType::Int64 ? e->integer : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const Entry* e = Find(key);
    return e && e->type == PrefType::Float ? e->real : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Entry* e = Find(key);
    return e && e->type == PrefType::String ? e->text : std::string(defaultValue);
}

void PreferenceStore::SetInt(std::string_view key, int32_t value) {
    Touch(key, PrefType::Int).integer = value;
}

void PreferenceStore::SetInt64(std::string_view key, int64_t value) {
    Touch(key, PrefType::Int64).integer = value;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    Touch(key, PrefType::Float).real = value;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Touch(key, PrefType::String).text.assign(value);
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.deleted) return;
    Entry& e = it->second;
    e.deleted = true;
    e.text.clear();
    if (!e.dirty) {
        e.dirty = true;
        dirty_.push_back(&*it);
    }
}

void PreferenceStore::DeleteAll() {
    entries_.clear();
    dirty_.clear();
    clearAll_ = true;
}

bool PreferenceStore::Save() {
    if (!HasUnsavedChanges()) return true;
    if (db_ == nullptr) return false;  // in memory only: the open already said so
    if (Write()) return true;
    // Damage the open could not see (or that came later): keep what the store holds in a new file.
    if (IsDamage(writeError_) && Heal(writeMessage_) && Write()) return true;
    LogWriteError("could not be saved; the changes stay pending");
    return false;
}

bool PreferenceStore::Write() {
    int rc = Run(begin_);
    if (rc == SQLITE_OK && clearAll_) rc = Run(deleteAll_);
    for (size_t i = 0; rc == SQLITE_OK && i < dirty_.size(); ++i) {
        const std::string& key = dirty_[i]->first;
        const Entry& e = dirty_[i]->second;
        sqlite3_stmt* stmt = e.deleted ? delete_ : upsert_;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (!e.deleted) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(e.type));
            switch (e.type) {
                case PrefType::Int:
                case PrefType::Int64:
                    sqlite3_bind_int64(stmt, 3, e.integer);
                    break;
                case PrefType::Float:
                    sqlite3_bind_double(stmt, 3, e.real);
                    break;
                case PrefType::String:
                    sqlite3_bind_text(stmt, 3, e.text.data(), static_cast<int>(e.text.size()), SQLITE_STATIC);
                    break;
            }
        }
        rc = Run(stmt);
    }
    if (rc == SQLITE_OK) rc = Run(commit_);
    if (rc != SQLITE_OK) {
        // Taken before the rollback, which would replace them.
        writeError_ = sqlite3_extended_errcode(db_);
        writeMessage_ = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) Run(rollback_);
        return false;
    }

    for (auto* node : dirty_) {
        node->second.dirty = false;
        if (node->second.deleted) entries_.erase(entries_.find(std::string_view(node->first)));
    }
    dirty_.clear();
    clearAll_ = false;
    RequestCheckpoint();
    return true;
}

}  // namespace engine
