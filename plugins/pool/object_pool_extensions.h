#pragma once
// The pool's operations in the form of calls on a template or a component, plus a recycle after a delay
// of real time (used for particle effects that have to finish playing first).
#include <functional>
#include <string>

#include "plugins/pool/orv_object_pool_manager.h"

namespace Plugins::OrvObjectPool {

struct ObjectPoolExtensions {
    using Manager = OrvObjectPoolManager;
    using ObjectList = Manager::ObjectList;

    static void CreatePool(engine::GameObject* original, int initialPoolSize = 0) {
        Manager::CreatePool(original, initialPoolSize);
    }
    template <class T>
    static void CreatePool(T* original, int initialPoolSize = 0) {
        if (original) Manager::CreatePool(&original->gameObject(), initialPoolSize);
    }
    template <class T, class... Args>
    static T* Spawn(T* original, Args&&... args) {
        return Manager::Spawn(original, std::forward<Args>(args)...);
    }
    template <class T>
    static void Recycle(T* obj) {
        Manager::Recycle(obj);
    }
    static void RecycleAll(engine::GameObject* original) { Manager::RecycleAll(original); }
    template <class T>
    static void RecycleAll(T* original) {
        if (original) Manager::RecycleAll(&original->gameObject());
    }
    static int32_t CountPooled(engine::GameObject* original) { return Manager::CountPooled(original); }
    template <class T>
    static int32_t CountPooled(T* original) {
        return Manager::CountPooled(original);
    }
    static int32_t CountSpawned(engine::GameObject* original) { return Manager::CountSpawned(original); }
    template <class T>
    static int32_t CountSpawned(T* original) {
        return Manager::CountSpawned(original);
    }
    /// The component forms give the component of each object.
    template <class T>
    static std::vector<T*> GetSpawned(T* original) {
        std::vector<T*> list;
        return Manager::GetSpawned(original, list, false);
    }
    template <class T>
    requires(!std::is_same_v<T, engine::GameObject>) static std::vector<T*>& GetSpawned(
        T* original, std::vector<T*>& list, bool appendList = false) {
        return Manager::GetSpawned(original, list, appendList);
    }
    template <class T>
    static std::vector<T*> GetPooled(T* original) {
        std::vector<T*> list;
        return Manager::GetPooled(original, list, false);
    }
    template <class T>
    requires(!std::is_same_v<T, engine::GameObject>) static std::vector<T*>& GetPooled(
        T* original, std::vector<T*>& list, bool appendList = false) {
        return Manager::GetPooled(original, list, appendList);
    }
    static ObjectList GetSpawned(engine::GameObject* original) {
        ObjectList list;
        return Manager::GetSpawned(original, list, false);
    }
    static ObjectList& GetSpawned(engine::GameObject* original, ObjectList& list, bool appendList = false) {
        return Manager::GetSpawned(original, list, appendList);
    }
    static ObjectList GetPooled(engine::GameObject* original) {
        ObjectList list;
        return Manager::GetPooled(original, list, false);
    }
    static ObjectList& GetPooled(engine::GameObject* original, ObjectList& list, bool appendList = false) {
        return Manager::GetPooled(original, list, appendList);
    }
    static void DestroyPooled(engine::GameObject* original) { Manager::DestroyPooled(original); }
    template <class T>
    static void DestroyPooled(T* original) {
        if (original) Manager::DestroyPooled(&original->gameObject());
    }
    static void DestroyAll(engine::GameObject* original) { Manager::DestroyAll(original); }
    template <class T>
    static void DestroyAll(T* original) {
        if (original) Manager::DestroyAll(&original->gameObject());
    }

    /// Recycles `obj` after `delay` seconds of real time, then calls `onComplete`. A second delayed recycle
    /// of the same object while one is pending is refused.
    static void Recycle(engine::GameObject* obj, float delay, std::function<void()> onComplete = {});
    template <class T>
    requires(!std::is_same_v<T, engine::GameObject>) static void Recycle(
        T* obj, float delay, std::function<void()> onComplete = {}) {
        if (obj) Recycle(&obj->gameObject(), delay, std::move(onComplete));
    }

    /// Spawns a copy of `original` at `at`, lets `play` start what it shows, and recycles it after
    /// `seconds` of real time: a one-off effect. Returns the copy, or null when none could be made.
    template <class T>
    static T* SpawnFor(T* original, engine::Vector3 at, float seconds, const std::function<void(T&)>& play) {
        T* copy = Spawn(original, at);
        if (!copy) return nullptr;
        if (play) play(*copy);
        Recycle(copy, seconds);
        return copy;
    }

    static std::string DelayedRecycleKey(const engine::GameObject& obj);
};

}  // namespace Plugins::OrvObjectPool
