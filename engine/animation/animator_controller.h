#pragma once
// A state machine defined as data (a JSON file under the assets folder, loaded by resource path):
//
//   { "clips": [ ...clips (animation_clip.h)... ] or "clips": "Animations/Humanoid" (a file of clips),
//     "parameters": [ { "name": "Running", "type": "Bool" }, { "name": "RunSpeed", "type": "Float",
//                       "default": 1 }, { "name": "StartJump", "type": "Trigger" } ],
//     "defaultState": "Idle",
//     "states": [ { "name": "Run", "clip": "Run", "speed": 1, "speedParameter": "RunSpeed" } ],
//     "transitions": [ { "from": "Idle", "to": "Run", "conditions": [ { "parameter": "Running",
//                        "mode": "If" } ], "duration": 0.15, "hasExitTime": false, "exitTime": 0.9 } ] }
//
// "from": "Any" is a transition from any state. Condition modes: If, IfNot (bools and triggers), Greater,
// Less (floats and ints), Equals, NotEqual (ints) with a "threshold". A transition with exit time waits
// until its state has played that fraction of its clip; one without conditions needs an exit time. The
// cross-fade duration is in seconds.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;
};

struct AnimatorCondition {
    int parameter = 0;  // index into the parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.1f;
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    int clip = -1;  // index into the clips; -1 holds the rest pose
    float speed = 1;
    int speedParameter = -1;
};

class AnimatorController {
public:
    std::vector<AnimationClip> clips;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    /// Any-state transitions first, then the others, each group in file order: the order they are tried.
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    /// The controller at the resource path, read once and shared; null (logged, naming the file and what
    /// is wrong) when it is missing or wrong.
    static std::shared_ptr<const AnimatorController> Load(std::string_view path);
    /// Reads a controller from its JSON; false with `error` set.
    static bool FromJson(const nlohmann::json& j, AnimatorController& out, std::string& error);
    static void ClearCache();

    int StateIndex(std::string_view name) const;
    int ParameterIndex(int nameHash) const;
};

}  // namespace engine
