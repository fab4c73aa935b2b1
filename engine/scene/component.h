#pragma once
// Components: behaviour attached to a scene object. Hooks, in the order a component sees them:
//   Awake       once, when it first exists on an active object (at once, or when the object activates);
//   OnEnable    each time it becomes active and enabled;
//   Start       once, at the beginning of the first frame step in which it is active and enabled;
//   FixedUpdate each fixed step; Update each frame; LateUpdate each frame after routines and tweens;
//   OnDisable   each time it stops being active and enabled (children before parents);
//   OnDestroy   once, when it is destroyed at the end of the frame (children before parents).
// Within one step, components run in creation order. A frame pass visits only the components whose class
// overrides its hook (BUMPA_COMPONENT records which ones do).
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"
#include "engine/routines/routine_runner.h"

namespace engine {

class Archive;
class Collider;
struct Collision;
class GameObject;
class Transform;

/// The hooks a component class overrides, as bits; the scene keeps one list per frame hook.
enum ComponentHook : uint16_t {
    kHookStart = 1 << 0,
    kHookFixedUpdate = 1 << 1,
    kHookUpdate = 1 << 2,
    kHookLateUpdate = 1 << 3,
    kHookContacts = 1 << 4,  // any of the trigger and collision hooks
    kHookAll = 0xffff,
};
template <class T>
constexpr uint16_t ComponentHooksOf();

/// Declares the type name and the factory that cloning and resources need. Put it in the public section.
#define BUMPA_COMPONENT(Type)                                           \
    static constexpr const char* kTypeName = #Type;                     \
    const char* TypeName() const override {                             \
        return kTypeName;                                               \
    }                                                                   \
    std::unique_ptr<::engine::Component> NewInstance() const override { \
        return std::make_unique<Type>();                                \
    }                                                                   \
    uint16_t Hooks() const override {                                   \
        return ::engine::ComponentHooksOf<Type>();                      \
    }

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    /// The object's transform, kept beside the object so that the many per-step reads are one load.
    Transform& transform() const { return *transform_; }
    /// The object's name.
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;
    /// Enabled, not destroyed, on an active object; woken or not.
    bool IsFindable() const;
    /// Rank among the components of the process by creation (earlier is smaller).
    uint64_t CreationOrder() const { return order_; }

    template <class T>
    T* GetComponent() const;

    /// Starts a routine owned by this component: it ends when the object is destroyed or deactivated.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    /// Reads or writes the configured fields (the values set on a template or in a level file).
    virtual void Configure(Archive&) {}
    virtual const char* TypeName() const = 0;
    virtual std::unique_ptr<Component> NewInstance() const = 0;
    /// The frame hooks this class overrides; a class without BUMPA_COMPONENT is visited by every pass.
    virtual uint16_t Hooks() const { return kHookAll; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(Collision& /*collision*/) {}
    virtual void OnCollisionExit(Collision& /*collision*/) {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;

    // Where this component sits in each of the scene's lists (-1: not in it), so leaving one is O(1).
    static constexpr int kLists = 5;
    int32_t listSlot_[kLists] = {-1, -1, -1, -1, -1};
    uint64_t order_ = 0;  // creation order
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;  // the object's, set when attached
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable has run without a matching OnDisable
    bool destroyed_ = false;       // OnDestroy has run
};

// A class overrides a hook when naming the hook through it gives a member of a class other than
// Component: an inherited hook keeps Component's member-pointer type.
template <class T>
constexpr uint16_t ComponentHooksOf() {
    uint16_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::Start), void (Component::*)()>) hooks |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
        hooks |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), void (Component::*)(Collider&)> ||
                  !std::is_same_v<decltype(&T::OnCollisionEnter), void (Component::*)(Collision&)> ||
                  !std::is_same_v<decltype(&T::OnCollisionExit), void (Component::*)(Collision&)>)
        hooks |= kHookContacts;
    return hooks;
}

}  // namespace engine
