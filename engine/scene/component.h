#pragma once
// Components: behaviour attached to a scene object. Hooks, in the order a component sees them:
//   Awake       once, when it first exists on an active object (at once, or when the object activates);
//   OnEnable    each time it becomes active and enabled;
//   Start       once, at the beginning of the first frame step in which it is active and enabled;
//   FixedUpdate each fixed step; Update each frame; LateUpdate each frame after routines and tweens;
//   OnDisable   each time it stops being active and enabled (children before parents);
//   OnDestroy   once, when it is destroyed at the end of the frame (children before parents).
// Within one step, components run in creation order.
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/routine_runner.h"
#include "engine/scene/object.h"

namespace engine {

class Archive;
class Collider;
struct Collision;
class GameObject;
class Transform;

/// Declares the type name and the factory that cloning and resources need. Put it in the public section.
#define BUMPA_COMPONENT(Type)                                           \
    static constexpr const char* kTypeName = #Type;                     \
    const char* TypeName() const override {                             \
        return kTypeName;                                               \
    }                                                                   \
    std::unique_ptr<::engine::Component> NewInstance() const override { \
        return std::make_unique<Type>();                                \
    }

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    /// The object's name.
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;
    /// Enabled, not destroyed, on an active object; woken or not.
    bool IsFindable() const;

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

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable has run without a matching OnDisable
    bool destroyed_ = false;       // OnDestroy has run
};

}  // namespace engine
