#include "engine/prefs/preferences.h"

#include <cstdlib>
#include <memory>

#include "engine/core/log.h"

namespace engine {

namespace {

struct Facade {
    Facade() {
        // The store may log while it is saved at exit; making sure the log exists first means it is
        // destroyed after this facade.
        Log::RemoveSink(0);
    }
    ~Facade() { store.reset(); }

    std::filesystem::path dir;
    std::filesystem::path file;
    std::unique_ptr<PreferenceStore> store;
};

Facade& State() {
    static Facade f;
    return f;
}

}  // namespace

std::filesystem::path Preferences::DefaultDataDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "bumpa";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "bumpa";
    return std::filesystem::current_path() / "bumpa-data";
}

std::filesystem::path Preferences::DataDirectory() {
    Facade& f = State();
    if (!f.file.empty()) return f.file.parent_path();
    return f.dir.empty() ? DefaultDataDirectory() : f.dir;
}

void Preferences::UseDataDirectory(const std::filesystem::path& dir) {
    Facade& f = State();
    f.store.reset();
    f.dir = dir;
    f.file.clear();
}

void Preferences::Open(const std::filesystem::path& file) {
    Facade& f = State();
    f.store.reset();
    f.file = file;
    f.store = std::make_unique<PreferenceStore>(file);
}

void Preferences::Close() {
    State().store.reset();
}

PreferenceStore& Preferences::Store() {
    Facade& f = State();
    if (!f.store) {
        if (f.file.empty()) f.file = DataDirectory() / kFileName;
        f.store = std::make_unique<PreferenceStore>(f.file);
    }
    return *f.store;
}

}  // namespace engine
