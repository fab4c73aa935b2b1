#pragma once
// Plays an animator controller (animator_controller.h) on a rig: parameters by name hash, the state
// machine with cross-fades, clip sampling into the bones, then the inverse-kinematics pass. Animators
// step once a frame after the routines and tweens and before LateUpdate, on scaled game time, so late
// code and the renderer see this frame's pose.
//
// In the IK pass every enabled component of the animator's object that is an AnimatorIkReceiver gets
// OnAnimatorIK(0) and sets goals, hints, look-at and bone rotations for this pass only (weights start
// at 0 every pass); the animator then applies the bone rotations, bends the limbs with a two-bone solver
// and turns the head.
//
// When nothing draws the frames (FrameHooks::drawn off) the state machine still runs, but only the bones
// that carry an object from outside the rig (a character seated on it) are posed, and the IK pass, which
// moves nothing but limbs and the head, is left out.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/animation/human_bones.h"
#include "engine/core/event.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"

namespace engine {

class Skeleton;
class Transform;

class AnimatorIkReceiver {
public:
    virtual ~AnimatorIkReceiver() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

struct AnimatorStateInfo {
    int nameHash = 0;
    /// Played fraction of the clip: 1.5 is halfway through the second loop.
    float normalizedTime = 0;
    float length = 0;
    float speed = 1;
    bool IsName(std::string_view name) const;
};

class Animator final : public Component {
public:
    BUMPA_COMPONENT(Animator)

    /// The stable hash parameters and states are found by.
    static int StringToHash(std::string_view name);

    void Configure(Archive& a) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    bool HasController() const { return controller_ != nullptr; }
    /// Plays this controller instead of the configured one, from its default state.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    /// The rig is humanoid (every humanoid bone mapped).
    bool IsHuman() const;
    Skeleton* GetSkeleton() const;
    Transform* GetBoneTransform(HumanBodyBones bone) const;
    /// Multiplies the playback speed of every state.
    float speed = 1;

    // Parameters. Unknown ones are reported once each and ignored.
    void SetFloat(int id, float value);
    void SetInteger(int id, int value);
    void SetBool(int id, bool value);
    /// Stays set until a transition that tests it is taken.
    void SetTrigger(int id);
    void ResetTrigger(int id);
    float GetFloat(int id) const;
    int GetInteger(int id) const;
    bool GetBool(int id) const;
    void SetFloat(std::string_view name, float v) { SetFloat(StringToHash(name), v); }
    void SetInteger(std::string_view name, int v) { SetInteger(StringToHash(name), v); }
    void SetBool(std::string_view name, bool v) { SetBool(StringToHash(name), v); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    bool IsParameterSet(int id) const { return GetBool(id); }

    /// Jumps to the state at once (no cross-fade); false when there is no such state.
    bool Play(std::string_view state, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo() const;
    AnimatorStateInfo GetNextAnimatorStateInfo() const;
    bool IsInTransition() const { return next_ >= 0; }
    const std::string& CurrentStateName() const;
    /// The state names of the controller, in file order.
    std::vector<std::string> StateNames() const;

    /// Advances the state machine by `dt` seconds, poses the rig and runs the IK pass. The frame loop calls
    /// it; tests and benchmarks may call it directly.
    void Evaluate(float dt);

    // The IK pass: call from OnAnimatorIK.
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKHintPosition(AvatarIKHint hint, Vector3 position);
    void SetIKHintPositionWeight(AvatarIKHint hint, float weight);
    void SetLookAtPosition(Vector3 position);
    void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float eyesWeight = 0,
                         float clampWeight = 0.5f);
    /// Sets a bone's local rotation for this pass (applied after the receivers, before the limbs).
    void SetBoneLocalRotation(HumanBodyBones bone, Quaternion rotation);

private:
    struct Goal {
        Vector3 position;
        Quaternion rotation;
        float positionWeight = 0, rotationWeight = 0;
    };
    struct Hint {
        Vector3 position;
        float weight = 0;
    };

    void Bind();
    int Param(int id, const char* what) const;
    float StateSpeed(int state) const;
    float StateLength(int state) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    void TryTransitions();
    void StartTransition(const AnimatorTransition& t);
    /// Poses `bones`; `only` (per bone) skips the tracks of the others, null samples every track.
    void SamplePose(int state, float time, const std::vector<int>& bones, const std::vector<char>* only,
                    std::vector<Vector3>& pos, std::vector<Quaternion>& rot);
    void ApplyPose(const std::vector<int>& bones, const std::vector<char>* only);
    void RunIkPass();
    /// The animated bones with an object from outside the rig below them, found again when the number of
    /// children under the rig changes.
    const std::vector<int>& CarryingBones(Skeleton& skeleton);
    /// World poses from the locals of the bones in `needed` and of every bone above them, each from its
    /// parent's as a pass down the whole rig would give it; the others are left as they were.
    void ComputeWorldPoses(Skeleton& skeleton, const std::vector<int>& needed);

    std::string controllerPath_;
    Ref<Skeleton> skeleton_;
    std::shared_ptr<const AnimatorController> controller_;
    bool bound_ = false;
    std::vector<float> values_;
    mutable std::vector<int> reported_;
    int current_ = 0, next_ = -1;
    float currentTime_ = 0, nextTime_ = 0, fadeElapsed_ = 0, fadeDuration_ = 0;
    // Per clip, per track: the bone index it drives (-1: not on this rig).
    std::vector<std::vector<int>> trackBones_;
    std::vector<int> animatedBones_;
    std::vector<int> carryingBones_;
    std::vector<char> carrying_;  // per bone
    int childrenSeen_ = -1;
    uint64_t hierarchySeen_ = ~0ull;  // GameObject::HierarchyVersion when the bones were last counted
    std::vector<Vector3> posA_, posB_;
    std::vector<Quaternion> rotA_, rotB_;
    std::array<Goal, 4> goals_{};
    std::array<Hint, 4> hints_{};
    Vector3 lookAtPosition_;
    float lookWeight_ = 0, lookHead_ = 0;
    std::vector<std::pair<HumanBodyBones, Quaternion>> boneRotations_;
    Ref<Skeleton> boundSkeleton_;
    std::array<int, kHumanBoneCount> human_{};
    // Each with its component, so that asking whether it is enabled needs no cross-cast every pass.
    std::vector<std::pair<AnimatorIkReceiver*, Component*>> receivers_;
    size_t receiversFor_ = size_t(-1);  // the object's component count when they were collected
    std::vector<Vector3> worldPos_, worldScale_;
    std::vector<Quaternion> worldRot_;
    std::vector<char> worldKnown_;  // per bone, in this pass
    std::vector<int> neededBones_, chain_;
    EventToken frameHook_;
};

}  // namespace engine
