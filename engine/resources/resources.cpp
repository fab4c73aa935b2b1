/*
 * Maps resource paths to JSON files and keeps one built template per path. Load answers from the
 * cache or goes through ReadJson and ObjectFile, and a template that names another resource
 * re-enters Load in the middle of that build. The cache, the assets folder and the inactive holder
 * object are function-local statics shared by all calls, which ResetResources puts back to their
 * starting state. Scene files are read the same way but built anew at each call.
 */
#include "engine/resources/resources.h"

#include <fmt/format.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets_directory.h"
#include "engine/core/bounded_file.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/core/process_state.h"
#include "engine/resources/object_file.h"
#include "engine/scene/scene.h"

namespace engine {

namespace {

std::filesystem::path& AssetsDir() {
    static std::filesystem::path dir = BuiltAssetsDirectory();
    return dir;
}

std::map<std::string, Ref<GameObject>, std::less<>>& Loaded() {
    static std::map<std::string, Ref<GameObject>, std::less<>> loaded;
    return loaded;
}

Ref<GameObject>& HolderRef() {
    static Ref<GameObject> holder;
    return holder;
}

// Only forgets the templates and their holder; unlike UnloadAll it does not call Destroy on them.
void ResetResources() {
    AssetsDir() = BuiltAssetsDirectory();
    Loaded().clear();
    HolderRef() = {};
}
const bool kRegistered = ProcessState::Register(&ResetResources);

// Templates live under an inactive root, so nothing of them wakes, steps or is found in the scene.
Transform& Holder() {
    if (GameObject* live = HolderRef().Get()) return live->transform();
    GameObject* o = GameObject::Create("_Resources");
    o->SetActive(false);
    o->DontDestroyOnLoad();
    HolderRef() = o;
    return o->transform();
}

// nlohmann's message without its "[json.exception...] " tag; it carries the line and column.
std::string ParseMessage(const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    auto close = what.find("] ");
    return close == std::string::npos ? what : what.substr(close + 2);
}

bool ReadJson(std::string_view path, std::string& label, nlohmann::json& out) {
    std::filesystem::path file;
    std::string error;
    if (!Resources::FindFile(path, file, error)) {
        Log::Error("Resources: " + error);
        return false;
    }
    label = std::string(path) + ".json";
    auto text = ReadBoundedFile(file, file_limits::kDataFile, error);
    if (!text) {
        Log::Error("Resources: " + label + ": cannot be read (" + error + ")");
        return false;
    }
    // Nesting is measured on the raw text, so a document that is too deep is refused before any
    // JSON value is built from it.
    if (JsonNestingDepth(*text) > kMaxJsonDepth) {
        Log::Error(fmt::format("Resources: {}: nested deeper than {} levels", label, kMaxJsonDepth));
        return false;
    }
    try {
        out = nlohmann::json::parse(*text, nullptr, true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::parse_error& e) {
        Log::Error("Resources: " + label + ": " + ParseMessage(e));
        return false;
    }
    return true;
}

}  // namespace

std::filesystem::path Resources::AssetsDirectory() {
    return AssetsDir();
}

// Cache keys do not include the folder, so without unloading first a path would keep giving the
// old folder's template.
void Resources::SetAssetsDirectory(std::filesystem::path dir) {
    UnloadAll();
    AssetsDir() = std::move(dir);
}

bool Resources::FindFile(std::string_view path, std::filesystem::path& file, std::string& error) {
    std::filesystem::path rel(path);
    bool climbs = false;
    for (auto& part : rel) climbs |= part == "..";
    // Parts are compared whole: "a/../b" is refused even though it stays inside, while "a..b"
    // passes. Backslashes are refused because they separate folders on Windows but are ordinary
    // characters elsewhere.
    if (path.empty() || rel.is_absolute() || climbs || path.find('\\') != std::string_view::npos) {
        error = fmt::format("'{}' is not a resource path", path);
        return false;
    }
    file = AssetsDir() / (std::string(path) + ".json");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = fmt::format("no resource at the path '{}' ({})", path, file.string());
        return false;
    }
    return true;
}

bool Resources::Exists(std::string_view path) {
    std::filesystem::path file;
    std::string error;
    return FindFile(path, file, error);
}

GameObject* Resources::Load(std::string_view path) {
    auto& loaded = Loaded();
    if (auto it = loaded.find(path); it != loaded.end()) {
        // An object already marked for destruction can still resolve, so it is treated as gone and
        // the file is built again.
        if (GameObject* live = it->second.Get(); live && !live->IsPendingDestroy()) return live;
        loaded.erase(it);
    }
    // Paths being built right now. If A refers to B and B to A, the inner Load of A finds its path
    // here and returns null, which fails B and then A instead of recursing forever.
    static std::set<std::string, std::less<>> loading;
    if (loading.count(path)) {
        Log::Error("Resources: " + std::string(path) + ".json refers to itself through its resources");
        return nullptr;
    }
    std::string label;
    nlohmann::json root;
    if (!ReadJson(path, label, root)) return nullptr;
    loading.emplace(path);
    // Takes the path out again however the function is left, so a failed build does not block
    // later attempts.
    struct Done {
        std::string_view p;
        ~Done() { loading.erase(loading.find(p)); }
    } done{path};
    ObjectFile file(label);
    std::string stem = std::filesystem::path(path).filename().string();
    GameObject* o = file.BuildTemplate(root, &Holder(), stem);
    for (auto& e : file.Errors()) Log::Error("Resources: " + e);
    if (!o) return nullptr;
    // Only successes are cached; a failed file is read again at the next call.
    loaded.emplace(std::string(path), o);
    return o;
}

void Resources::UnloadAll() {
    for (auto& [path, ref] : Loaded())
        if (GameObject* o = ref.Get()) Destroy(o);
    Loaded().clear();
}

// On a read failure the caller's list is left alone; after a failed build it is replaced by an
// empty one.
bool Resources::LoadSceneFile(std::string_view path, std::vector<GameObject*>* roots) {
    std::string label;
    nlohmann::json root;
    if (!ReadJson(path, label, root)) return false;
    ObjectFile file(label);
    std::vector<GameObject*> made;
    bool ok = file.BuildScene(root, made);
    for (auto& e : file.Errors()) Log::Error("Resources: " + e);
    if (roots) *roots = made;
    return ok;
}

// The lambda owns its copy of the path. The file is read when the scene is loaded, so a bad path
// shows up only then, in the log.
void Resources::RegisterSceneFile(Scene& scene, std::string sceneName, std::string path) {
    scene.RegisterScene(std::move(sceneName), [path = std::move(path)](Scene&) { LoadSceneFile(path); });
}

void Resources::LogMissingComponent(std::string_view path, const char* typeName) {
    Log::Error("Resources: " + std::string(path) + ".json: the root object has no " + typeName);
}

}  // namespace engine
