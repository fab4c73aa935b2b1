#include "engine/ui/sprite.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {
struct Entry {
    SpritePixels pixels;
    uint64_t version = 0;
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
    ++e.version;
}

const SpritePixels* SpriteRegistry::Find(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second.pixels;
}

uint64_t SpriteRegistry::Version(const std::string& name) {
    auto it = Table().find(name);
    return it == Table().end() ? 0 : it->second.version;
}

void SpriteRegistry::Clear() {
    Table().clear();
}

}  // namespace engine
