/*
 * Keeps one process-wide set of physics settings, read from JSON over built-in defaults. Current()
 * installs the defaults on first use and then tries the shipped file. Load() parses into a fresh
 * object and swaps it in only when the whole file is good. A successful Load() or a Reset()
 * destroys the previous object, so a reference from Current() must not be held across either.
 */
#include "engine/physics/project_settings.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/assets_directory.h"
#include "engine/core/bounded_file.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"

namespace engine {

namespace {

std::unique_ptr<ProjectSettings> g_settings;  // process-wide; Reset() drops it
const bool g_resetRegistered = ProcessState::Register(&ProjectSettings::Reset);

// Writes v only once all three items are known to be numbers, so a failed read leaves it
// unchanged.
bool ReadVector(const nlohmann::json& j, Vector3& v) {
    if (!j.is_array() || j.size() != 3) return false;
    for (auto& x : j)
        if (!x.is_number()) return false;
    v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// Gives -1 for an unknown name or a value that is not a string. Unnamed layers are passed over, so
// an empty name never matches one.
int LayerIndex(const ProjectSettings& s, const nlohmann::json& name) {
    if (!name.is_string()) return -1;
    for (int i = 0; i < ProjectSettings::kLayerCount; ++i)
        if (!s.layers[i].empty() && s.layers[i] == name.get<std::string>()) return i;
    return -1;
}

// Absent keys keep the value s came with. On failure s may be half filled, so callers should pass
// an object they can throw away, as Load does. Layers are read first because later sections look
// up names in them.
bool Parse(const nlohmann::json& j, ProjectSettings& s, std::string& error) {
    if (!j.is_object()) return error = "expected an object", false;
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_array() || it->size() > ProjectSettings::kLayerCount)
            return error = "'layers': expected a list of at most 32 names", false;
        // A given list replaces all the built-in names: a list of two leaves layers 2 to 31
        // unnamed.
        s.layers = {};
        for (size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_string())
                return error = "'layers': item " + std::to_string(i) + " is not a name", false;
            s.layers[i] = (*it)[i].get<std::string>();
            // Names must be unique for LayerIndex to be unambiguous; empty entries may repeat, as
            // they mark unnamed layers.
            for (size_t k = 0; k < i; ++k)
                if (!s.layers[i].empty() && s.layers[k] == s.layers[i])
                    return error = "'layers': the name '" + s.layers[i] + "' is used twice", false;
        }
        if (s.layers[0].empty()) return error = "'layers': layer 0 needs a name", false;
    }
    if (auto it = j.find("ignoredCollisions"); it != j.end()) {
        if (!it->is_array()) return error = "'ignoredCollisions': expected a list of layer pairs", false;
        for (auto& pair : *it) {
            // Anything but a two-item list becomes -1 and shares the error for unknown names.
            int a = pair.is_array() && pair.size() == 2 ? LayerIndex(s, pair[0]) : -1;
            int b = pair.is_array() && pair.size() == 2 ? LayerIndex(s, pair[1]) : -1;
            if (a < 0 || b < 0)
                return error = "'ignoredCollisions': " + pair.dump() + " is not a pair of layer names", false;
            // Naming the same layer twice stops that layer from colliding with itself.
            s.SetLayersCollide(a, b, false);
        }
    }
    if (auto it = j.find("gravity"); it != j.end() && !ReadVector(*it, s.gravity))
        return error = "'gravity': expected [x, y, z]", false;
    if (auto it = j.find("queriesHitTriggers"); it != j.end()) {
        if (!it->is_boolean()) return error = "'queriesHitTriggers': expected true or false", false;
        s.queriesHitTriggers = it->get<bool>();
    }
    if (auto it = j.find("navigation"); it != j.end()) {
        if (!it->is_object()) return error = "'navigation': expected an object", false;
        auto& n = s.navigation;
        // Each row ties a key to its field and the smallest value accepted; the minimum itself
        // passes.
        struct {
            const char* key;
            float* value;
            float min;
        } numbers[] = {{"agentRadius", &n.agentRadius, 0.01f}, {"agentHeight", &n.agentHeight, 0.05f},
                       {"agentClimb", &n.agentClimb, 0.0f},    {"agentMaxSlope", &n.agentMaxSlope, 0.0f},
                       {"cellSize", &n.cellSize, 0.01f},       {"cellHeight", &n.cellHeight, 0.01f}};
        for (auto& f : numbers) {
            auto v = it->find(f.key);
            if (v == it->end()) continue;
            if (!v->is_number() || v->get<float>() < f.min)
                return error = std::string("'navigation.") + f.key + "': expected a number of at least " +
                               std::to_string(f.min),
                       false;
            *f.value = v->get<float>();
        }
        // Only the slope has an upper limit, so it is checked outside the table: 89 passes, 89.5
        // fails.
        if (n.agentMaxSlope > 89) return error = "'navigation.agentMaxSlope': at most 89 degrees", false;
        if (auto v = it->find("walkableLayers"); v != it->end()) {
            if (!v->is_array()) return error = "'navigation.walkableLayers': expected layer names", false;
            // The list replaces the default mask rather than adding to it. Layers 0 and 4 give 1 |
            // 16 = 17, and an empty list gives 0.
            n.walkableLayers = 0;
            for (auto& name : *v) {
                int layer = LayerIndex(s, name);
                if (layer < 0)
                    return error = "'navigation.walkableLayers': unknown layer " + name.dump(), false;
                n.walkableLayers |= int(1u << layer);
            }
        }
    }
    return true;
}

}  // namespace

ProjectSettings::ProjectSettings() {
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    // All bits set means every layer pair collides until one is switched off.
    collisionMasks.fill(0xFFFFFFFFu);
}

// The range check also keeps the shift below 32 bits, past which it would be undefined.
bool ProjectSettings::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (collisionMasks[a] >> b) & 1u;
}

// Changes both masks, so LayersCollide gets the same answer from either side. Switching off 1 and
// 4 clears bit 4 of mask 1 and bit 1 of mask 4.
void ProjectSettings::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    if (collide) {
        collisionMasks[a] |= 1u << b;
        collisionMasks[b] |= 1u << a;
    } else {
        collisionMasks[a] &= ~(1u << b);
        collisionMasks[b] &= ~(1u << a);
    }
}

ProjectSettings& ProjectSettings::Current() {
    if (!g_settings) {
        // Defaults go in before the load, so there is something to return if it fails, and a bad
        // file is not read again on every call.
        g_settings = std::make_unique<ProjectSettings>();
        std::string error;
        if (!Load(engine::BuiltAssetsDirectory() / "Settings" / "ProjectSettings.json", error))
            Log::Error(error);
    }
    return *g_settings;
}

bool ProjectSettings::Load(const std::filesystem::path& file, std::string& error) {
    auto text = ReadBoundedFile(file, file_limits::kDataFile, error);
    if (!text) return error = "cannot read " + error, false;
    // Measured on the raw text, before a JSON tree is built from it.
    if (JsonNestingDepth(*text) > kMaxJsonDepth) return error = file.string() + ": nested too deeply", false;
    // The last argument turns exceptions off; bad input comes back as a discarded value instead.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded()) return error = file.string() + ": not valid JSON", false;
    auto parsed = std::make_unique<ProjectSettings>();
    if (!Parse(j, *parsed, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    g_settings = std::move(parsed);
    return true;
}

void ProjectSettings::Reset() {
    (void)g_resetRegistered;
    g_settings.reset();
}

}  // namespace engine
