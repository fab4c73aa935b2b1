/*
 * Keeps a process-wide table from name to drawn pixels, where an entry holds its pixels, or a
 * shared maker still to run, or both. Find runs a pending maker the first time one of its names is
 * asked for, and the maker delivers by calling Register for each name.
 */
#include "engine/ui/sprite.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {
struct Entry {
    SpritePixels pixels;
    uint64_t version = 0;
    std::shared_ptr<std::function<void()>> make;  // set while the pixels wait to be made
};
std::map<std::string, Entry>& Table() {
    static std::map<std::string, Entry> table;
    return table;
}
const bool kRegistered = ProcessState::Register(&SpriteRegistry::Clear);
}  // namespace

void SpriteRegistry::Register(const std::string& name, SpritePixels pixels) {
    Entry& e = Table()[name];
    e.pixels = std::move(pixels);
    // Dropping the maker marks the entry as made, which saves it from the erase in Find.
    e.make.reset();
    ++e.version;
}

void SpriteRegistry::RegisterDeferred(const std::vector<std::string>& names, std::function<void()> make) {
    // One pointer is shared by the whole group, so Find can recognise its members by comparing
    // pointers.
    auto shared = std::make_shared<std::function<void()>>(std::move(make));
    for (const std::string& name : names) Table()[name].make = shared;
}

const SpritePixels* SpriteRegistry::Find(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return nullptr;
    // A copy, because Register resets the entry's own pointer while the function is still running.
    if (std::shared_ptr<std::function<void()>> make = it->second.make) {
        (*make)();
        // What the maker could not register is gone, so a broken sheet is reported once, not per frame.
        std::erase_if(Table(), [&](const auto& entry) { return entry.second.make == make; });
        // Looked up again, since the erase may have removed this entry and left the iterator
        // dangling.
        it = Table().find(name);
        if (it == Table().end()) return nullptr;
    }
    return &it->second.pixels;
}

bool SpriteRegistry::Has(const std::string& name) {
    return Table().contains(name);
}

uint64_t SpriteRegistry::Version(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? 0 : it->second.version;
}

void SpriteRegistry::Clear() {
    Table().clear();
}

}  // namespace engine
