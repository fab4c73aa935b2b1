/*
 * Plays a controller's states on a skeleton: each frame it advances the state times, starts or
 * ends a cross-fade, and writes the blended pose to the bones. Binding comes first, since it
 * resolves clip tracks to bone indices and fills the parameter values that conditions and speeds
 * read. A hook that runs after the routines drives this while the component is enabled. Drawn
 * frames get the full pose and then an IK pass, in which receivers set goals; other frames pose
 * only the bones that carry foreign objects.
 */
#include "engine/animation/animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/animation/limb_ik.h"
#include "engine/animation/skeleton.h"
#include "engine/core/clock.h"
#include "engine/core/frame_hooks.h"
#include "engine/core/log.h"
#include "engine/scene/game_object.h"

namespace engine {

namespace {
struct Limb {
    HumanBodyBones upper, lower, end;
};
// The order matters: the IK pass uses one index for this table, goals_ and hints_, so entry i must
// be the limb of goal i and hint i.
constexpr Limb kLimbs[4] = {
    {HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot},
    {HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot},
    {HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftHand},
    {HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand},
};
}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const {
    return nameHash == Animator::StringToHash(name);
}

// Unsigned arithmetic lets the product wrap. The result may be negative, so the sign of an id says
// nothing about whether it is valid.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a: stable across runs and builds
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return static_cast<int>(h);
}

void Animator::Configure(Archive& a) {
    a.Field("controller", controllerPath_).Field("skeleton", skeleton_).Field("speed", speed);
    // Newly read fields invalidate the binding; the next Bind loads the controller from the path
    // again.
    if (a.IsReading()) bound_ = false, controller_.reset();
}

void Animator::Awake() {
    Bind();
}

void Animator::OnEnable() {
    FrameHooks* hooks = FrameHooks::CurrentOrNull();
    // A held handle means the hook is already registered; adding a second would advance time twice
    // per frame.
    if (!hooks || frameHook_) return;
    Clock& clock = Clock::Current();
    // The hook keeps a reference to this clock, so the clock must live as long as the hook can
    // run.
    frameHook_ = hooks->AfterRoutines.Add([this, &clock] { Evaluate(clock.DeltaTime()); });
}

void Animator::OnDisable() {
    if (FrameHooks* hooks = FrameHooks::CurrentOrNull(); frameHook_ && hooks)
        hooks->AfterRoutines.Remove(frameHook_);
    // Cleared even when there are no hooks left to remove it from, otherwise a later OnEnable
    // would take it for a live registration.
    frameHook_ = {};
}

// The skeleton found at binding wins, because the cached bone indices belong to it. Then come the
// configured one and one on the same object.
Skeleton* Animator::GetSkeleton() const {
    if (Skeleton* s = boundSkeleton_.Get()) return s;
    if (Skeleton* s = skeleton_.Get()) return s;
    return GetComponent<Skeleton>();
}

bool Animator::IsHuman() const {
    Skeleton* s = GetSkeleton();
    return s && s->IsHuman();
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    Skeleton* s = GetSkeleton();
    if (!s) return nullptr;
    int i = int(bone);
    // human_ is filled by Bind for the bound skeleton; without both, the skeleton itself is asked.
    if (bound_ && boundSkeleton_ && i >= 0 && i < kHumanBoneCount) return s->Bone(human_[i]);
    return s->HumanBone(bone);
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    // A path left here would make Bind load that file over the controller just given.
    controllerPath_.clear();
    bound_ = false;
    Bind();
}

void Animator::Bind() {
    if (bound_) return;
    // Set before the work, so a controller that is absent or fails to load is not tried again by
    // every setter and frame.
    bound_ = true;
    // Forces CarryingBones to rebuild, since its result is drawn from animatedBones_, which may
    // change below.
    childrenSeen_ = -1;
    if (!controllerPath_.empty()) controller_ = AnimatorController::Load(controllerPath_);
    if (!controller_) return;
    // Values run parallel to the controller's parameters and are all floats, whatever the
    // parameter type. Rebinding puts them back to their defaults.
    values_.clear();
    for (auto& p : controller_->parameters) values_.push_back(p.defaultValue);
    current_ = controller_->defaultState, next_ = -1, currentTime_ = 0;
    Skeleton* skeleton = GetSkeleton();
    boundSkeleton_ = skeleton;
    for (int h = 0; h < kHumanBoneCount; ++h)
        human_[h] = skeleton ? skeleton->HumanBoneIndex(HumanBodyBones(h)) : -1;
    trackBones_.assign(controller_->clips.size(), {});
    std::vector<bool> animated(skeleton ? skeleton->BoneCount() : 0, false);
    for (size_t c = 0; c < controller_->clips.size(); ++c)
        for (auto& track : controller_->clips[c].tracks) {
            int bone = -1;
            if (skeleton) {
                auto human = HumanBoneFromName(track.bone);
                bone = human ? skeleton->HumanBoneIndex(*human) : -1;
                // Humanoid names are tried first, object names second.
                if (bone < 0) bone = skeleton->BoneIndex(track.bone);
            }
            // Unresolved tracks are stored as -1 too, so that entry k still belongs to track k of
            // the clip.
            trackBones_[c].push_back(bone);
            if (bone >= 0) animated[bone] = true;
        }
    // Only bones some clip moves are written, so bones left to tweens or code keep what those set.
    animatedBones_.clear();
    for (size_t i = 0; i < animated.size(); ++i)
        if (animated[i]) animatedBones_.push_back(int(i));
}

int Animator::Param(int id, const char* what) const {
    int i = controller_ ? controller_->ParameterIndex(id) : -1;
    // Each unknown id is reported once, as a wrong id is often set again every frame.
    if (i < 0 && std::find(reported_.begin(), reported_.end(), id) == reported_.end()) {
        reported_.push_back(id);
        Log::Warning(fmt::format("Animator on '{}': {} of a parameter that does not exist (hash {})", Name(),
                                 what, id));
    }
    return i;
}

void Animator::SetFloat(int id, float value) {
    // Binding must come before the write: a later first Bind would reset the value to its default.
    Bind();
    if (int i = Param(id, "SetFloat"); i >= 0) values_[i] = value;
}
void Animator::SetInteger(int id, int value) {
    Bind();
    if (int i = Param(id, "SetInteger"); i >= 0) values_[i] = float(value);
}
void Animator::SetBool(int id, bool value) {
    Bind();
    if (int i = Param(id, "SetBool"); i >= 0) values_[i] = value ? 1.0f : 0.0f;
}
// A trigger is a bool that stays set until a transition with a condition on it starts, or until it
// is reset.
void Animator::SetTrigger(int id) {
    SetBool(id, true);
}
void Animator::ResetTrigger(int id) {
    SetBool(id, false);
}
// Readers do not bind and do not warn: an unknown id, or no controller yet, reads as 0.
float Animator::GetFloat(int id) const {
    int i = controller_ ? controller_->ParameterIndex(id) : -1;
    return i >= 0 ? values_[i] : 0.0f;
}
int Animator::GetInteger(int id) const {
    return int(std::lround(GetFloat(id)));
}
bool Animator::GetBool(int id) const {
    return GetFloat(id) != 0;
}

bool Animator::Play(std::string_view state, float normalizedTime) {
    Bind();
    int s = controller_ ? controller_->StateIndex(state) : -1;
    if (s < 0) return false;
    current_ = s, next_ = -1;
    // A normalized time of 0.5 in a 0.6 s clip starts at 0.3 s. Any running fade is dropped, and
    // the bones change at the next evaluation.
    currentTime_ = normalizedTime * StateLength(s);
    return true;
}

// A state without a clip counts as one second long, so normalized times and exit times still work
// for it.
float Animator::StateLength(int state) const {
    int clip = controller_->states[state].clip;
    return clip >= 0 ? controller_->clips[clip].length : 1.0f;
}

// State speed 1.5, a parameter at 2 and an animator speed of 0.5 give 1.5. A negative product runs
// the state's time backwards.
float Animator::StateSpeed(int state) const {
    const AnimatorState& s = controller_->states[state];
    float k = s.speedParameter >= 0 ? values_[s.speedParameter] : 1.0f;
    return s.speed * k * speed;
}

// The normalized time is not wrapped: halfway through the third round of a loop it is 2.5.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const {
    if (!controller_) return {};
    return {controller_->states[current_].nameHash, currentTime_ / StateLength(current_),
            StateLength(current_), StateSpeed(current_)};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo() const {
    if (!controller_ || next_ < 0) return {};
    return {controller_->states[next_].nameHash, nextTime_ / StateLength(next_), StateLength(next_),
            StateSpeed(next_)};
}

const std::string& Animator::CurrentStateName() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    return controller_ ? controller_->states[current_].name : kNone;
}

std::vector<std::string> Animator::StateNames() const {
    std::vector<std::string> out;
    if (controller_)
        for (auto& s : controller_->states) out.push_back(s.name);
    return out;
}

// All conditions must hold, so a transition without any passes at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& c : t.conditions) {
        float v = values_[c.parameter];
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::If:
                ok = v != 0;
                break;
            case ConditionMode::IfNot:
                ok = v == 0;
                break;
            case ConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case ConditionMode::Less:
                ok = v < c.threshold;
                break;
            case ConditionMode::Equals:
                // Values are stored as floats, so equality compares them rounded to whole numbers.
                ok = std::lround(v) == std::lround(c.threshold);
                break;
            case ConditionMode::NotEqual:
                ok = std::lround(v) != std::lround(c.threshold);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::TryTransitions() {
    float normalized = currentTime_ / StateLength(current_);
    // List order is priority: the first transition that fits starts and the rest wait for a later
    // frame.
    for (auto& t : controller_->transitions) {
        if (t.from >= 0 && t.from != current_) continue;
        // A negative from means any state. Without this check, such a transition would restart its
        // own target for as long as its conditions held.
        if (t.from < 0 && t.to == current_ && !t.canTransitionToSelf) continue;
        // The time keeps growing over loops, so an exit time of 0.9 stays met after the first 90
        // percent.
        if (t.hasExitTime && normalized < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        StartTransition(t);
        return;
    }
}

void Animator::StartTransition(const AnimatorTransition& t) {
    // Only triggers this transition asked for are used up, and that happens for instant cuts as
    // well.
    for (auto& c : t.conditions)
        if (controller_->parameters[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter] = 0;
    if (t.duration <= 0) {
        current_ = t.to, currentTime_ = 0, next_ = -1;
        return;
    }
    // The old state stays current during the fade; Evaluate swaps the two when the fade ends.
    next_ = t.to, nextTime_ = 0, fadeElapsed_ = 0, fadeDuration_ = t.duration;
}

void Animator::Evaluate(float dt) {
    Bind();
    if (!controller_ || !IsActiveAndEnabled()) return;
    // Times and transitions advance on undrawn frames too, so the state is right when drawing
    // resumes.
    currentTime_ += dt * StateSpeed(current_);
    if (next_ >= 0) {
        nextTime_ += dt * StateSpeed(next_);
        fadeElapsed_ += dt;
        // The incoming state keeps the time it gained while fading, so its motion does not jump
        // back. A 0.25 s fade at 0.1 s per frame ends on the third frame.
        if (fadeElapsed_ >= fadeDuration_) current_ = next_, currentTime_ = nextTime_, next_ = -1;
    }
    // A running fade cannot be interrupted by another transition, but one that ended just above
    // can be followed at once.
    if (next_ < 0) TryTransitions();
    if (FrameHooks::Drawn()) {
        ApplyPose(animatedBones_, nullptr);
        RunIkPass();
    } else if (Skeleton* skeleton = GetSkeleton()) {
        // Objects attached to bones need right positions even when the body is not seen, so their
        // bones and the ancestors of those are still posed.
        ApplyPose(CarryingBones(*skeleton), &carrying_);
    }
}

const std::vector<int>& Animator::CarryingBones(Skeleton& skeleton) {
    // The version is not this rig's own, so a change elsewhere also gets past this check and costs
    // a recount of the children.
    if (hierarchySeen_ == GameObject::HierarchyVersion() && childrenSeen_ >= 0) return carryingBones_;
    hierarchySeen_ = GameObject::HierarchyVersion();
    int n = skeleton.BoneCount(), children = 0;
    for (int i = 0; i < n; ++i)
        if (Transform* t = skeleton.Bone(i)) children += t->ChildCount();
    if (children == childrenSeen_) return carryingBones_;
    childrenSeen_ = children;
    // Every bone but the root is its parent's child: a bone with more children than that holds a guest.
    std::vector<int> rigChildren(n, 0);
    for (int i = 1; i < n; ++i)
        if (int p = skeleton.ParentIndex(i); p >= 0) ++rigChildren[p];
    carrying_.assign(n, 0);
    for (int i = 0; i < n; ++i) {
        Transform* t = skeleton.Bone(i);
        // A hand with five finger bones and a held object has six children against five, so it is
        // marked.
        if (!t || t->ChildCount() <= rigChildren[i]) continue;
        // Carried objects move with the whole chain, so ancestors are marked up to the root. A
        // marked bone ends the walk, since everything above it is marked already.
        for (int b = i; b >= 0 && !carrying_[b]; b = skeleton.ParentIndex(b)) carrying_[b] = 1;
    }
    carryingBones_.clear();
    for (int b : animatedBones_)
        if (carrying_[b]) carryingBones_.push_back(b);
    return carryingBones_;
}

// Fills pos and rot by bone index, but only for the listed bones; other entries are left over from
// earlier calls. A given mask must cover the same bones as the list.
void Animator::SamplePose(int state, float time, const std::vector<int>& bones, const std::vector<char>* only,
                          std::vector<Vector3>& pos, std::vector<Quaternion>& rot) {
    Skeleton& skeleton = *GetSkeleton();
    size_t n = size_t(skeleton.BoneCount());
    pos.resize(n), rot.resize(n);
    // Starting from rest makes bones this state's clip does not move return to rest instead of
    // keeping the previous state's pose.
    for (int b : bones) pos[b] = skeleton.RestPosition(b), rot[b] = skeleton.RestRotation(b);
    int clip = controller_->states[state].clip;
    if (clip < 0) return;
    const AnimationClip& c = controller_->clips[clip];
    const auto& tracked = trackBones_[clip];
    for (size_t k = 0; k < c.tracks.size(); ++k) {
        int b = tracked[k];
        if (b < 0 || (only && !(*only)[b])) continue;
        const BoneTrack& track = c.tracks[k];
        // The offset is multiplied on the right, so it turns within the bone's rest orientation.
        if (!track.rotation.empty()) rot[b] = skeleton.RestRotation(b) * c.SampleRotation(track, time);
        if (!track.position.empty()) pos[b] = skeleton.RestPosition(b) + c.SamplePosition(track, time);
    }
}

void Animator::ApplyPose(const std::vector<int>& bones, const std::vector<char>* only) {
    Skeleton* skeleton = GetSkeleton();
    if (!skeleton || bones.empty()) return;
    SamplePose(current_, currentTime_, bones, only, posA_, rotA_);
    float w = 0;
    if (next_ >= 0) {
        SamplePose(next_, nextTime_, bones, only, posB_, rotB_);
        // 0.05 s into a 0.2 s fade the weight is 0.25. On the frame a fade starts it is 0, and the
        // old pose is written alone.
        w = fadeDuration_ > 0 ? std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f) : 1.0f;
    }
    for (int b : bones) {
        Transform* t = skeleton->Bone(b);
        if (!t) continue;
        if (w > 0) {
            t->SetLocalPosition(Vector3::Lerp(posA_[b], posB_[b], w));
            t->SetLocalRotation(Quaternion::Slerp(rotA_[b], rotB_[b], w));
        } else {
            t->SetLocalPosition(posA_[b]);
            t->SetLocalRotation(rotA_[b]);
        }
    }
}

// Only the needed bones and their ancestors get valid entries in the world arrays. Values come
// from the local transforms as they are now, so it must run after the pose and any direct bone
// rotations are written.
void Animator::ComputeWorldPoses(Skeleton& skeleton, const std::vector<int>& needed) {
    int n = skeleton.BoneCount();
    worldPos_.resize(n), worldRot_.resize(n), worldScale_.resize(n);
    worldKnown_.assign(size_t(n), 0);
    Transform* root = skeleton.Bone(0);
    Transform* above = root ? root->Parent() : nullptr;
    Vector3 abovePos = above ? above->Position() : Vector3{};
    Quaternion aboveRot = above ? above->Rotation() : Quaternion::Identity();
    Vector3 aboveScale = above ? above->LossyScale() : Vector3::One();
    // The limbs and the head ask for a few chains of a rig of dozens of bones (fingers, toes, the face).
    chain_.clear();
    for (int want : needed)
        for (int b = want; b >= 0 && b < n && !worldKnown_[size_t(b)]; b = skeleton.ParentIndex(b)) {
            worldKnown_[size_t(b)] = 1;
            chain_.push_back(b);
        }
    // A parent's index is below its children's, so in rising order each bone follows its parent.
    std::sort(chain_.begin(), chain_.end());
    for (int i : chain_) {
        Transform* t = skeleton.Bone(i);
        int p = skeleton.ParentIndex(i);
        Vector3 pp = p < 0 ? abovePos : worldPos_[p], ps = p < 0 ? aboveScale : worldScale_[p];
        Quaternion pr = p < 0 ? aboveRot : worldRot_[p];
        Vector3 lp = t ? t->LocalPosition() : Vector3{}, ls = t ? t->LocalScale() : Vector3::One();
        // A local offset of (0, 1, 0) under a parent scale of 2 becomes 2 units, is then turned by
        // the parent's rotation and added to its position.
        worldPos_[i] = pp + pr * Vector3::Scale(ps, lp);
        worldRot_[i] = pr * (t ? t->LocalRotation() : Quaternion::Identity());
        worldScale_[i] = Vector3::Scale(ps, ls);
    }
}

void Animator::RunIkPass() {
    // Weights last for one pass, so a receiver has to set them again each time; goal positions and
    // rotations stay.
    for (auto& g : goals_) g.positionWeight = g.rotationWeight = 0;
    for (auto& h : hints_) h.weight = 0;
    lookWeight_ = lookHead_ = 0;
    boneRotations_.clear();
    const auto& components = gameObject().Components();
    if (receiversFor_ != components.size()) {
        receivers_.clear();
        for (auto& c : components)
            if (auto* r = dynamic_cast<AnimatorIkReceiver*>(c.get())) receivers_.push_back({r, c.get()});
        receiversFor_ = components.size();
    }
    // Receivers call the setters below from here; the goals are read only after they have all run.
    for (auto [r, component] : receivers_)
        if (component->IsActiveAndEnabled()) r->OnAnimatorIK(0);
    Skeleton* skeleton = GetSkeleton();
    if (!skeleton || !IsHuman()) return;
    // Applied before the world poses are computed, so that the limbs and the head are solved on
    // top of these rotations. If a bone is listed twice, the last entry wins.
    for (auto& [bone, rotation] : boneRotations_)
        if (Transform* t = GetBoneTransform(bone)) t->SetLocalRotation(rotation);
    // The bones whose world poses the goals below read: each limb's lower bone (its chain holds the
    // upper and the upper's parent) and the head.
    neededBones_.clear();
    for (int i = 0; i < 4; ++i)
        if (goals_[i].positionWeight > 0 || goals_[i].rotationWeight > 0)
            neededBones_.push_back(human_[int(kLimbs[i].lower)]);
    if (lookWeight_ > 0 && lookHead_ > 0) neededBones_.push_back(human_[int(HumanBodyBones::Head)]);
    if (neededBones_.empty()) return;
    ComputeWorldPoses(*skeleton, neededBones_);
    for (int i = 0; i < 4; ++i) {
        const Goal& g = goals_[i];
        if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;
        int u = human_[int(kLimbs[i].upper)], l = human_[int(kLimbs[i].lower)],
            e = human_[int(kLimbs[i].end)];
        Transform *upper = skeleton->Bone(u), *lower = skeleton->Bone(l), *end = skeleton->Bone(e);
        if (!upper || !lower || !end) continue;
        // The root has no cached parent pose, so its parent's rotation is read from the scene
        // instead.
        int p = skeleton->ParentIndex(u);
        TwoBoneChain chain{p < 0 ? upper->Parent()->Rotation() : worldRot_[p],
                           worldPos_[u],
                           upper->LocalRotation(),
                           lower->LocalRotation(),
                           end->LocalRotation(),
                           Vector3::Scale(worldScale_[u], lower->LocalPosition()),
                           Vector3::Scale(worldScale_[l], end->LocalPosition())};
        // The solver changes the three local rotations inside chain; nothing reaches the bones
        // until they are copied back below.
        SolveTwoBoneIk(chain, g.position, g.positionWeight,
                       hints_[i].weight > 0 ? &hints_[i].position : nullptr, hints_[i].weight, g.rotation,
                       g.rotationWeight);
        upper->SetLocalRotation(chain.upperLocal);
        lower->SetLocalRotation(chain.lowerLocal);
        end->SetLocalRotation(chain.endLocal);
    }
    int h = human_[int(HumanBodyBones::Head)];
    Transform* head = skeleton->Bone(h);
    if (lookWeight_ > 0 && lookHead_ > 0 && head) {
        // The limbs are other chains: the head's cached pose still holds.
        Vector3 dir = lookAtPosition_ - worldPos_[h];
        // The shortest turn, in world space, from where the head faces now to the target.
        Quaternion turn = FromToRotation(worldRot_[h] * Vector3::Forward(), dir);
        Quaternion world =
            Quaternion::Slerp(Quaternion::Identity(), turn, lookWeight_ * lookHead_) * worldRot_[h];
        int p = skeleton->ParentIndex(h);
        Quaternion parent = p < 0 ? head->Parent()->Rotation() : worldRot_[p];
        // Bones store local rotations, so the parent's part is taken off the world result.
        head->SetLocalRotation(parent.Inverse() * world);
    }
}

// The goal setters only store values. They count when called from OnAnimatorIK, because a goal
// without a weight set in the same pass is skipped.
void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) {
    goals_[int(goal)].position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) {
    goals_[int(goal)].rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[int(goal)].positionWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[int(goal)].rotationWeight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetIKHintPosition(AvatarIKHint hint, Vector3 position) {
    hints_[int(hint)].position = position;
}
void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
    hints_[int(hint)].weight = std::clamp(weight, 0.0f, 1.0f);
}
void Animator::SetLookAtPosition(Vector3 position) {
    lookAtPosition_ = position;
}
void Animator::SetLookAtWeight(float weight, float /*bodyWeight*/, float headWeight, float /*eyesWeight*/,
                               float /*clampWeight*/) {
    // The bodies have no eye or spine share in the look: the head turns alone, unclamped.
    lookWeight_ = std::clamp(weight, 0.0f, 1.0f);
    lookHead_ = std::clamp(headWeight, 0.0f, 1.0f);
}
// Queued for the current pass only; entries added before the pass begins are cleared by it.
void Animator::SetBoneLocalRotation(HumanBodyBones bone, Quaternion rotation) {
    boneRotations_.emplace_back(bone, rotation);
}

}  // namespace engine
