/*
 * Turns the JSON description of an animation state machine into an AnimatorController, and keeps
 * the results in a cache keyed by resource path. Load looks in the cache, reads the file and hands
 * the parsed JSON to FromJson, which builds clips, parameters, states and transitions in that
 * order, because each later section names entries of the earlier ones. Those names become indices
 * here, and a name that matches nothing fails the load with a message. Controllers are shared as
 * const, so the state of a playing animator has to live outside them.
 */
#include "engine/animation/animator_controller.h"

#include <fmt/format.h>

#include <map>

#include "engine/animation/animator.h"
#include "engine/core/bounded_file.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace engine {

namespace {

// The transparent comparator std::less<> lets Load search with a string_view without building a
// string first.
std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
    return cache;
}

// On failure `error` holds the reason; the comma in `return error = ..., false` assigns the
// message and then yields false.
bool ReadJsonFile(std::string_view path, nlohmann::json& out, std::string& error) {
    std::filesystem::path file;
    if (!Resources::FindFile(path, file, error)) return false;
    auto text = ReadBoundedFile(file, file_limits::kDataFile, error);
    if (!text) return error = "cannot read " + error, false;
    // Nesting is measured on the raw text before the parser runs, so a file that is too deep never
    // becomes a JSON tree.
    if (JsonNestingDepth(*text) > kMaxJsonDepth) return error = file.string() + ": nested too deeply", false;
    try {
        out = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        return error = e.what(), false;
    }
    return true;
}

// Matches the exact spelling, case included; on no match `t` is left as it was.
bool ReadParameterType(const std::string& s, AnimatorParameterType& t) {
    static const std::pair<const char*, AnimatorParameterType> kTypes[] = {
        {"Float", AnimatorParameterType::Float},
        {"Int", AnimatorParameterType::Int},
        {"Bool", AnimatorParameterType::Bool},
        {"Trigger", AnimatorParameterType::Trigger}};
    for (auto& [name, type] : kTypes)
        if (s == name) return t = type, true;
    return false;
}

bool ReadMode(const std::string& s, ConditionMode& m) {
    static const std::pair<const char*, ConditionMode> kModes[] = {
        {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot},
        {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less},
        {"Equals", ConditionMode::Equals},   {"NotEqual", ConditionMode::NotEqual}};
    for (auto& [name, mode] : kModes)
        if (s == name) return m = mode, true;
    return false;
}

// A missing key and a value that is not a string both give an empty string, which callers treat as
// not given.
std::string Text(const nlohmann::json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string{};
}

// A number written as a string counts as absent: "speed": "2" on a state gives the fallback 1.
float Number(const nlohmann::json& j, const char* key, float fallback) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

}  // namespace

// On failure `out` may be partly filled, so use it only when the result is true. Fields read with
// value() throw when their kind is wrong, for example "hasExitTime": 1, and the exception passes
// through to the caller; Load catches it.
bool AnimatorController::FromJson(const nlohmann::json& j, AnimatorController& out, std::string& error) {
    out = {};
    if (!j.is_object()) return error = "a controller is an object", false;
    nlohmann::json clips = j.value("clips", nlohmann::json::array());
    if (clips.is_string()) {
        std::string path = clips.get<std::string>(), e;
        nlohmann::json file;
        if (!ReadJsonFile(path, file, e)) return error = "clips '" + path + "': " + e, false;
        // A clip file may be a bare list or an object with a "clips" list; an object without one
        // gives null, which the list check below rejects.
        clips = file.is_object() ? file.value("clips", nlohmann::json()) : file;
    }
    if (!clips.is_array()) return error = "\"clips\" must be a list or a resource path", false;
    for (auto& c : clips) {
        AnimationClip clip;
        if (!AnimationClip::FromJson(c, clip, error)) return false;
        out.clips.push_back(std::move(clip));
    }
    for (auto& p : j.value("parameters", nlohmann::json::array())) {
        AnimatorParameter param;
        param.name = Text(p, "name");
        if (param.name.empty()) return error = "every parameter needs a \"name\"", false;
        if (!ReadParameterType(Text(p, "type"), param.type))
            return error = "parameter '" + param.name + "': \"type\" is Float, Int, Bool or Trigger", false;
        param.nameHash = Animator::StringToHash(param.name);
        // Every kind of default is stored as a float: true becomes 1, 0.5 stays 0.5, and a missing
        // or textual default becomes 0.
        param.defaultValue = p.contains("default") && p["default"].is_boolean()
                                 ? float(p["default"].get<bool>())
                                 : Number(p, "default", 0);
        out.parameters.push_back(std::move(param));
    }
    auto param = [&](const std::string& name) { return out.ParameterIndex(Animator::StringToHash(name)); };
    for (auto& s : j.value("states", nlohmann::json::array())) {
        AnimatorState state;
        state.name = Text(s, "name");
        if (state.name.empty()) return error = "every state needs a \"name\"", false;
        state.nameHash = Animator::StringToHash(state.name);
        state.speed = Number(s, "speed", 1);
        if (std::string clip = Text(s, "clip"); !clip.empty()) {
            // The search doesn't stop at a match, so among clips of the same name the last one
            // wins, whereas StateIndex takes the first.
            for (size_t i = 0; i < out.clips.size(); ++i)
                if (out.clips[i].name == clip) state.clip = int(i);
            if (state.clip < 0) return error = "state '" + state.name + "': no clip '" + clip + "'", false;
        }
        if (std::string sp = Text(s, "speedParameter"); !sp.empty()) {
            state.speedParameter = param(sp);
            if (state.speedParameter < 0 ||
                out.parameters[state.speedParameter].type != AnimatorParameterType::Float)
                return error = "state '" + state.name + "': no float parameter '" + sp + "'", false;
        }
        out.states.push_back(std::move(state));
    }
    if (out.states.empty()) return error = "a controller needs at least one state", false;
    std::string def = Text(j, "defaultState");
    out.defaultState = def.empty() ? 0 : out.StateIndex(def);
    if (out.defaultState < 0) return error = "no default state '" + def + "'", false;

    std::vector<AnimatorTransition> fromAny, fromStates;
    for (auto& t : j.value("transitions", nlohmann::json::array())) {
        AnimatorTransition tr;
        std::string from = Text(t, "from"), to = Text(t, "to");
        std::string label = from + " -> " + to;
        // -1 means both "any state" here and "not found" from StateIndex, so the check below
        // compares the text as well. A missing "from" is an error too, since no state has an empty
        // name.
        tr.from = from == "Any" ? -1 : out.StateIndex(from);
        tr.to = out.StateIndex(to);
        if ((from != "Any" && tr.from < 0) || tr.to < 0)
            return error = "transition " + label + ": unknown state", false;
        tr.hasExitTime = t.value("hasExitTime", false);
        tr.exitTime = Number(t, "exitTime", 1);
        // A negative duration becomes 0.
        tr.duration = std::max(0.0f, Number(t, "duration", 0.1f));
        tr.canTransitionToSelf = t.value("canTransitionToSelf", false);
        for (auto& c : t.value("conditions", nlohmann::json::array())) {
            AnimatorCondition cond;
            std::string name = Text(c, "parameter");
            cond.parameter = param(name);
            if (cond.parameter < 0)
                return error = "transition " + label + ": no parameter '" + name + "'", false;
            if (!ReadMode(Text(c, "mode"), cond.mode))
                return error = "transition " + label + ": unknown condition mode", false;
            cond.threshold = Number(c, "threshold", 0);
            tr.conditions.push_back(cond);
        }
        // Such a transition would have nothing to wait for.
        if (tr.conditions.empty() && !tr.hasExitTime)
            return error = "transition " + label + " has neither conditions nor an exit time", false;
        (tr.from < 0 ? fromAny : fromStates).push_back(std::move(tr));
    }
    // Any-state transitions go in front. Idle -> Run, Any -> Jump, Run -> Idle in the file is
    // stored as Any -> Jump, Idle -> Run, Run -> Idle.
    out.transitions = std::move(fromAny);
    out.transitions.insert(out.transitions.end(), fromStates.begin(), fromStates.end());
    return true;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    nlohmann::json j;
    std::string error;
    auto controller = std::make_shared<AnimatorController>();
    bool ok = false;
    try {
        ok = ReadJsonFile(path, j, error) && FromJson(j, *controller, error);
    } catch (const nlohmann::json::exception& e) {
        error = e.what();  // a field of the wrong kind
    }
    if (!ok) {
        Log::Error(fmt::format("Animator controller '{}': {}", path, error));
        // Drops the half-built controller, so callers get either a complete one or null.
        controller.reset();
    }
    // Failures are cached as null too: a bad path is logged once, and later calls return null
    // without reading the file again until ClearCache.
    cache.emplace(std::string(path), controller);
    return controller;
}

// Controllers already handed out live on through their shared pointers; the next Load of a path
// reads its file again and returns a new object.
void AnimatorController::ClearCache() {
    Cache().clear();
}

int AnimatorController::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Compares hashes only; if two parameters share one, the first in the list is found.
int AnimatorController::ParameterIndex(int nameHash) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash) return int(i);
    return -1;
}

}  // namespace engine
