#include "engine/prefs/preferences.h"

#include <cstdlib>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/platform/application.h"

namespace engine {

namespace {

struct Facade {
    Facade() {
        // The store may log while it is saved at exit; making sure the log exists first means it is
        // destroyed after this facade.
        Log::RemoveSink(0);
    }
    ~Facade() { store.reset(); }

    std::filesystem::path file;
    std::unique_ptr<PreferenceStore> store;
};

Facade& State() {
    static Facade f;
    return f;
}

// Closed, and no file chosen: the next use opens the one in the data folder.
void ResetFacade() {
    State().store.reset();
    State().file.clear();
}
const bool kRegistered = ProcessState::Register(&ResetFacade);

}  // namespace

std::filesystem::path Preferences::DefaultDataDirectory() {
    return Application::DefaultDataPath();
}

std::filesystem::path Preferences::DataDirectory() {
    Facade& f = State();
    if (!f.file.empty()) return f.file.parent_path();
    return Application::DataPath();
}

void Preferences::UseDataDirectory(const std::filesystem::path& dir) {
    Facade& f = State();
    f.store.reset();
    Application::SetDataPath(dir.string());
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
