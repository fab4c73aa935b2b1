#pragma once
// Reuses scene objects made from templates. Per template it keeps a list of idle objects, hidden under
// one inactive container, and a record of every object it has handed out. The pool never switches an
// object on or off itself: leaving the inactive container is what shows a spawned object again.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace Plugins::OrvObjectPool {

enum class StartupPoolModes : int32_t { Awake = 0, Start = 1, CallManually = 2 };

struct StartupPool {
    int32_t Size = 0;
    engine::Ref<engine::GameObject> Template;

    void Configure(engine::Archive& a) { a.Field("Size", Size).Field("Template", Template); }
};

class OrvObjectPoolManager : public engine::Component {
public:
    BUMPA_COMPONENT(OrvObjectPoolManager)
    using GameObject = engine::GameObject;
    using ObjectList = std::vector<GameObject*>;

    StartupPoolModes StartupPoolMode = StartupPoolModes::Awake;
    std::vector<StartupPool> StartupPools;
    /// Keys of the delayed recycles still pending; stopped when the manager goes.
    std::vector<std::string> CoroutineKeys;

    /// The manager (found in the scene or made) with a live container.
    static OrvObjectPoolManager* Instance();
    /// Forgets the manager and every record; for a runtime that is being replaced.
    static void ResetForTests();

    static void CreateStartupPools();
    /// Does nothing for an absent template or one that has a pool already, whatever the size.
    static void CreatePool(GameObject* original, int initialPoolSize);

    static GameObject* Spawn(GameObject* original, engine::Transform* parent, engine::Vector3 position,
                             engine::Quaternion rotation);
    static GameObject* Spawn(GameObject* original, engine::Vector3 position, engine::Quaternion rotation) {
        return Spawn(original, nullptr, position, rotation);
    }
    static GameObject* Spawn(GameObject* original, engine::Transform* parent, engine::Vector3 position) {
        return Spawn(original, parent, position, engine::Quaternion::Identity());
    }
    static GameObject* Spawn(GameObject* original, engine::Vector3 position) {
        return Spawn(original, nullptr, position, engine::Quaternion::Identity());
    }
    static GameObject* Spawn(GameObject* original, engine::Transform* parent) {
        return Spawn(original, parent, engine::Vector3::Zero(), engine::Quaternion::Identity());
    }
    static GameObject* Spawn(GameObject* original) {
        return Spawn(original, nullptr, engine::Vector3::Zero(), engine::Quaternion::Identity());
    }

    /// Takes a handed-out object back; destroys one the pool did not hand out.
    static void Recycle(GameObject* obj);
    static void RecycleAll(GameObject* original);
    static void RecycleAll();
    static bool IsSpawned(GameObject* obj);
    static int32_t CountPooled(GameObject* original);
    static int32_t CountSpawned(GameObject* original);
    static int32_t CountAllPooled();
    /// Fills `list` (cleared first unless `appendList`) with the template's idle or handed-out objects.
    static ObjectList& GetPooled(GameObject* original, ObjectList& list, bool appendList = false);
    static ObjectList& GetSpawned(GameObject* original, ObjectList& list, bool appendList = false);
    /// Destroys the idle objects; the pool stays and can fill again.
    static void DestroyPooled(GameObject* original);
    static void DestroyAll(GameObject* original);

    // Component forms: the template is the component's object, the result the same component on the copy.
    template <class T>
    static T* Spawn(T* original, engine::Transform* parent, engine::Vector3 position,
                    engine::Quaternion rotation) {
        if (!original) return nullptr;
        GameObject* o = Spawn(&original->gameObject(), parent, position, rotation);
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* Spawn(T* original, engine::Vector3 position, engine::Quaternion rotation) {
        return Spawn(original, nullptr, position, rotation);
    }
    template <class T>
    static T* Spawn(T* original, engine::Transform* parent, engine::Vector3 position) {
        return Spawn(original, parent, position, engine::Quaternion::Identity());
    }
    template <class T>
    static T* Spawn(T* original, engine::Vector3 position) {
        return Spawn(original, nullptr, position, engine::Quaternion::Identity());
    }
    template <class T>
    static T* Spawn(T* original, engine::Transform* parent) {
        return Spawn(original, parent, engine::Vector3::Zero(), engine::Quaternion::Identity());
    }
    template <class T>
    static T* Spawn(T* original) {
        return Spawn(original, nullptr, engine::Vector3::Zero(), engine::Quaternion::Identity());
    }
    template <class T>
    requires(!std::is_same_v<T, GameObject>) static void Recycle(T* obj) {
        if (obj) Recycle(&obj->gameObject());
    }
    template <class T>
    requires(!std::is_same_v<T, GameObject>) static int32_t CountPooled(T* original) {
        return original ? CountPooled(&original->gameObject()) : 0;
    }
    template <class T>
    requires(!std::is_same_v<T, GameObject>) static int32_t CountSpawned(T* original) {
        return original ? CountSpawned(&original->gameObject()) : 0;
    }
    /// The T of each idle or handed-out object of the template (`list` cleared first unless `appendList`).
    template <class T>
    requires(!std::is_same_v<T, GameObject>) static std::vector<T*>& GetPooled(T* original,
                                                                               std::vector<T*>& list,
                                                                               bool appendList = false) {
        return Components(original, list, appendList, false);
    }
    template <class T>
    requires(!std::is_same_v<T, GameObject>) static std::vector<T*>& GetSpawned(T* original,
                                                                                std::vector<T*>& list,
                                                                                bool appendList = false) {
        return Components(original, list, appendList, true);
    }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Configure(engine::Archive& a) override {
        a.Field("StartupPoolMode", StartupPoolMode).Field("StartupPools", StartupPools);
    }

private:
    struct Pool {
        engine::Ref<GameObject> original;
        std::vector<engine::Ref<GameObject>> idle;
    };
    using Key = uint64_t;  // a template's instance number

    template <class T>
    static std::vector<T*>& Components(T* original, std::vector<T*>& list, bool appendList, bool spawned) {
        if (!appendList) list.clear();
        if (!original) return list;
        ObjectList objects;
        if (spawned)
            GetSpawned(&original->gameObject(), objects, false);
        else
            GetPooled(&original->gameObject(), objects, false);
        for (GameObject* o : objects)
            if (T* c = o->GetComponent<T>()) list.push_back(c);
        return list;
    }
    void CreateStartupPoolsNow();
    void Hide(GameObject& obj);
    void PurgeDestroyed();

    static inline engine::Ref<OrvObjectPoolManager> _instance;
    /// Scratch list for recycling many at once.
    static inline std::vector<GameObject*> TempList;

    /// An object out of the pool: its instance number, its template's, and a handle to it.
    struct Spawned {
        Key object;
        Key original;
        engine::Ref<GameObject> ref;
    };
    /// The record of `object`, or null.
    Spawned* FindSpawned(Key object);

    std::map<Key, Pool> _pooledObjects;
    /// Sorted by object: a flat list keeps its room, so spawning and recycling in play allocate nothing
    /// once it has grown to the most objects out at once.
    std::vector<Spawned> _spawned;
    bool _startupPoolsCreated = false;
    engine::Ref<engine::Transform> _pooledObjectsContainer;
};

}  // namespace Plugins::OrvObjectPool
