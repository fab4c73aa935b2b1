// The preference store opening whatever a damaged disk left in its file: it must read what it can, or
// move the file aside and start empty, and keep saving.
#include "engine/core/log.h"
#include "engine/prefs/preference_store.h"
#include "fuzz/fuzz_support.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::filesystem::path folder = [] {
        engine::Log::SetConsoleEnabled(false);
        return fuzzing::ScratchFolder("fuzz-prefs");
    }();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
    std::filesystem::path file = folder / "prefs.db";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        engine::PreferenceStore store(file);
        (void)store.GetInt("PlayerLevel");
        (void)store.GetInt64("gmInitialLaunchTime");
        (void)store.GetFloat("Volume");
        (void)store.GetString("settings");
        store.SetInt("PlayerLevel", 2);
        store.SetString("settings", "{}");
        if (store.IsPersistent() && !store.Save()) __builtin_trap();
    }
    engine::PreferenceStore again(file);
    if (again.IsPersistent() && again.GetInt("PlayerLevel") != 2) __builtin_trap();  // a save was lost
    return 0;
}
