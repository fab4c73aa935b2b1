#pragma once
// The process-wide preference store: a static facade over one PreferenceStore. It opens lazily in the
// data folder ("prefs.db" in DataDirectory()) unless UseDataDirectory or Open chose another place first.
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/prefs/preference_store.h"

namespace engine {

class Preferences {
public:
    static constexpr const char* kFileName = "prefs.db";

    /// $XDG_DATA_HOME/bumpa, else ~/.local/share/bumpa, else ./bumpa-data when there is no home.
    static std::filesystem::path DefaultDataDirectory();
    /// The folder the store lives in (and where the game writes its other files).
    static std::filesystem::path DataDirectory();
    /// Moves the store to DIR/prefs.db: the open store is saved and closed, the new one opens on next use.
    static void UseDataDirectory(const std::filesystem::path& dir);
    /// Opens this exact file now (saving and closing the open one).
    static void Open(const std::filesystem::path& file);
    /// Saves and closes; the next use opens the store again. Called when the application quits.
    static void Close();
    /// The open store (opened on first use).
    static PreferenceStore& Store();

    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static int64_t GetInt64(std::string_view key, int64_t defaultValue = 0) {
        return Store().GetInt64(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Store().GetFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static void SetInt(std::string_view key, int32_t value) { Store().SetInt(key, value); }
    static void SetInt64(std::string_view key, int64_t value) { Store().SetInt64(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    /// One transaction with every change since the last save; false when it failed (logged).
    static bool Save() { return Store().Save(); }
};

}  // namespace engine
