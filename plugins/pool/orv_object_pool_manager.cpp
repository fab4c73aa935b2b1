/*
 * Keeps copies of template objects for reuse. Each template's instance id leads to a pool of idle
 * copies, parked beneath an inactive container, while the copies in use are listed in a vector
 * sorted by their own id. Spawn moves a copy from the first to the second, or instantiates one
 * when nothing is idle, and Recycle moves it back. The static calls reach this state through
 * Instance, which finds or creates the manager on demand.
 */
#include "plugins/pool/orv_object_pool_manager.h"

#include <algorithm>

#include "engine/core/process_state.h"
#include "engine/runtime/runtime.h"
#include "framework/routines/coroutine_controller.h"

namespace Plugins::OrvObjectPool {

namespace {
// The constant exists for its initializer, which registers the reset during static initialization.
const bool kRegistered = engine::ProcessState::Register(&OrvObjectPoolManager::ResetForTests);
}  // namespace

using engine::GameObject;
using engine::Transform;

OrvObjectPoolManager* OrvObjectPoolManager::Instance() {
    OrvObjectPoolManager* m = _instance.Get();
    // Without a runtime there is no scene to search or create in, so the result stays null and
    // callers must check it.
    if (!m && engine::Runtime::Exists()) {
        m = engine::Runtime::Current().scene().FindFirstActive<OrvObjectPoolManager>();
        if (!m) {
            GameObject* o = GameObject::Create("OrvObjectPoolManager");
            m = o->AddComponent<OrvObjectPoolManager>();
        }
        _instance = m;
    }
    // Checked on each call, not just at creation, because the container can be destroyed while the
    // manager lives on.
    if (m && !m->_pooledObjectsContainer) {
        GameObject* container = GameObject::Create("PooledObjects");
        container->SetActive(false);
        m->_pooledObjectsContainer = &container->transform();
    }
    return m;
}

void OrvObjectPoolManager::ResetForTests() {
    _instance.Reset();
    TempList.clear();
}

void OrvObjectPoolManager::Awake() {
    gameObject().DontDestroyOnLoad();
    // Set before the startup pools are made, since CreatePool finds its manager through Instance.
    _instance = this;
    if (StartupPoolMode == StartupPoolModes::Awake) CreateStartupPoolsNow();
}

void OrvObjectPoolManager::Start() {
    if (StartupPoolMode == StartupPoolModes::Start) CreateStartupPoolsNow();
}

void OrvObjectPoolManager::OnDestroy() {
    for (const std::string& key : CoroutineKeys)
        if (KestroCoroutine::CoroutineController::IsCoroutineRunning(key))
            KestroCoroutine::CoroutineController::StopCoroutine(key);
    CoroutineKeys.clear();
    // Another manager may have become the instance meanwhile; only its own registration is
    // cleared.
    if (_instance.Get() == this) _instance.Reset();
}

void OrvObjectPoolManager::CreateStartupPools() {
    if (OrvObjectPoolManager* m = Instance()) m->CreateStartupPoolsNow();
}

void OrvObjectPoolManager::CreateStartupPoolsNow() {
    // Startup pools can be requested by Awake, Start or an explicit call; the first one wins.
    if (_startupPoolsCreated) return;
    _startupPoolsCreated = true;
    for (const StartupPool& p : StartupPools) CreatePool(p.Template.Get(), p.Size);
}

// The inactive parent alone takes the object out of play. Its own active flag is left as it is, so
// Spawn only has to give it another parent.
void OrvObjectPoolManager::Hide(GameObject& obj) {
    obj.transform().SetParent(_pooledObjectsContainer.Get(), false);
}

void OrvObjectPoolManager::CreatePool(GameObject* original, int initialPoolSize) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return;
    auto [it, added] = m->_pooledObjects.try_emplace(original->InstanceId());
    // An existing pool is left alone, so a second call with a larger size does not grow it.
    if (!added) return;
    it->second.original = original;
    while (int(it->second.idle.size()) < initialPoolSize) {
        GameObject* copy = engine::Instantiate(*original, m->_pooledObjectsContainer.Get());
        it->second.idle.emplace_back(copy);
    }
}

GameObject* OrvObjectPoolManager::Spawn(GameObject* original, Transform* parent, engine::Vector3 position,
                                        engine::Quaternion rotation) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return nullptr;
    auto it = m->_pooledObjects.find(original->InstanceId());
    if (it == m->_pooledObjects.end()) {
        // The first spawn of an unknown template makes a pool with one idle copy and tries again.
        // The entry now exists, so the retry cannot come back here.
        CreatePool(original, 1);
        return Spawn(original, parent, position, rotation);
    }
    auto& idle = it->second.idle;
    GameObject* obj = nullptr;
    // Idle objects can die without the pool (a scene change takes their container): skip those.
    while (!obj && !idle.empty()) {
        obj = idle.front().Get();
        idle.erase(idle.begin());
        if (obj && obj->IsPendingDestroy()) obj = nullptr;
    }
    if (obj) {
        obj->transform().SetPosition(position);
        obj->transform().SetRotation(rotation);
        obj->transform().SetParent(parent, true);
    } else {
        obj = engine::Instantiate(*original, position, rotation, parent);
    }
    Key id = obj->InstanceId();
    // Inserting at the lower bound keeps the vector sorted, which FindSpawned's binary search
    // depends on: with ids 3, 7 and 9 out, id 8 goes in before 9. A record already under the same
    // id is overwritten, not doubled.
    auto at = std::lower_bound(m->_spawned.begin(), m->_spawned.end(), id,
                               [](const Spawned& s, Key k) { return s.object < k; });
    if (at != m->_spawned.end() && at->object == id)
        *at = {id, original->InstanceId(), obj};
    else
        m->_spawned.insert(at, {id, original->InstanceId(), obj});
    return obj;
}

// The pointer leads into the vector and holds only until the next insertion or removal.
OrvObjectPoolManager::Spawned* OrvObjectPoolManager::FindSpawned(Key object) {
    auto at = std::lower_bound(_spawned.begin(), _spawned.end(), object,
                               [](const Spawned& s, Key k) { return s.object < k; });
    return at != _spawned.end() && at->object == object ? &*at : nullptr;
}

void OrvObjectPoolManager::Recycle(GameObject* obj) {
    if (!obj) return;
    OrvObjectPoolManager* m = Instance();
    Spawned* record = m ? m->FindSpawned(obj->InstanceId()) : nullptr;
    // An object without a record is destroyed, not pooled. That includes one already recycled, as
    // its record went with the first call.
    if (!record) {
        engine::Destroy(obj);
        return;
    }
    // Read before the erase, which leaves the record pointer invalid.
    Key original = record->original;
    m->_spawned.erase(m->_spawned.begin() + (record - m->_spawned.data()));
    m->_pooledObjects[original].idle.emplace_back(obj);
    m->Hide(*obj);
}

void OrvObjectPoolManager::PurgeDestroyed() {
    // An object destroyed by something else (a scene change) is no longer out: forget its record.
    std::erase_if(_spawned, [](const Spawned& s) { return !s.ref.IsAlive(); });
}

void OrvObjectPoolManager::RecycleAll(GameObject* original) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return;
    m->PurgeDestroyed();
    TempList.clear();
    // Recycle erases from the spawned vector, so the objects are gathered first and recycled in a
    // second loop. The list is shared static storage and is emptied after use.
    for (const Spawned& s : m->_spawned)
        if (s.original == original->InstanceId())
            if (GameObject* live = s.ref.Get()) TempList.push_back(live);
    for (GameObject* o : TempList) Recycle(o);
    TempList.clear();
}

void OrvObjectPoolManager::RecycleAll() {
    OrvObjectPoolManager* m = Instance();
    if (!m) return;
    m->PurgeDestroyed();
    TempList.clear();
    for (const Spawned& s : m->_spawned)
        if (GameObject* live = s.ref.Get()) TempList.push_back(live);
    for (GameObject* o : TempList) Recycle(o);
    TempList.clear();
}

bool OrvObjectPoolManager::IsSpawned(GameObject* obj) {
    OrvObjectPoolManager* m = Instance();
    return obj && m && m->FindSpawned(obj->InstanceId());
}

int32_t OrvObjectPoolManager::CountPooled(GameObject* original) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return 0;
    auto it = m->_pooledObjects.find(original->InstanceId());
    // Entries whose object has died are counted until Spawn drops them, so this can exceed the
    // number of objects GetPooled returns.
    return it == m->_pooledObjects.end() ? 0 : int32_t(it->second.idle.size());
}

int32_t OrvObjectPoolManager::CountSpawned(GameObject* original) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return 0;
    m->PurgeDestroyed();
    return int32_t(std::count_if(m->_spawned.begin(), m->_spawned.end(),
                                 [&](const Spawned& s) { return s.original == original->InstanceId(); }));
}

int32_t OrvObjectPoolManager::CountAllPooled() {
    OrvObjectPoolManager* m = Instance();
    int32_t n = 0;
    if (m)
        for (auto& [key, pool] : m->_pooledObjects) n += int32_t(pool.idle.size());
    return n;
}

OrvObjectPoolManager::ObjectList& OrvObjectPoolManager::GetPooled(GameObject* original, ObjectList& list,
                                                                  bool appendList) {
    // Cleared before the checks, so a null template gives an empty list instead of old contents.
    if (!appendList) list.clear();
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return list;
    if (auto it = m->_pooledObjects.find(original->InstanceId()); it != m->_pooledObjects.end())
        for (auto& ref : it->second.idle)
            if (GameObject* o = ref.Get()) list.push_back(o);
    return list;
}

OrvObjectPoolManager::ObjectList& OrvObjectPoolManager::GetSpawned(GameObject* original, ObjectList& list,
                                                                   bool appendList) {
    if (!appendList) list.clear();
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return list;
    m->PurgeDestroyed();
    // Records are visited in instance id order, not in the order of spawning.
    for (const Spawned& s : m->_spawned)
        if (s.original == original->InstanceId())
            if (GameObject* live = s.ref.Get()) list.push_back(live);
    return list;
}

void OrvObjectPoolManager::DestroyPooled(GameObject* original) {
    OrvObjectPoolManager* m = Instance();
    if (!original || !m) return;
    auto it = m->_pooledObjects.find(original->InstanceId());
    if (it == m->_pooledObjects.end()) return;
    for (auto& ref : it->second.idle)
        if (GameObject* o = ref.Get()) engine::Destroy(o);
    // The emptied pool keeps its entry: the next Spawn instantiates directly, and CreatePool will
    // not refill it.
    it->second.idle.clear();
}

void OrvObjectPoolManager::DestroyAll(GameObject* original) {
    // Recycling comes first so that copies in use become idle and are destroyed too: 3 out and 2
    // idle make 5 destroyed.
    RecycleAll(original);
    DestroyPooled(original);
}

}  // namespace Plugins::OrvObjectPool
