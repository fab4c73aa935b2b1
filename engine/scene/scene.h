#pragma once
// The loaded scene: root objects, the per-hook component lists and end-of-frame destruction. Every
// component knows its slot in each list, so leaving one costs O(1); a frame compacts the lists once.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"

namespace engine {

class RoutineRunner;

class Scene {
public:
    explicit Scene(RoutineRunner& routines) : routines_(routines) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The running scene, which new objects join (asserts that one runs); CurrentOrNull when none may.
    static Scene& Current();
    static Scene* CurrentOrNull();
    static void SetCurrent(Scene* scene);

    const std::string& Name() const { return name_; }
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return roots_; }

    /// The first component of the class, by creation order, that is enabled on an active object. It may
    /// not have woken yet when a batch (a scene or template being built) is still open.
    template <class T>
    T* FindFirstActive() const {
        for (Component* c : lists_[kAll])
            if (auto* t = ComponentCast<T>(c); t && c->IsFindable()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAllActive() const {
        std::vector<T*> out;
        for (Component* c : lists_[kAll])
            if (auto* t = ComponentCast<T>(c); t && c->IsActiveAndEnabled()) out.push_back(t);
        return out;
    }
    /// A root object by name, or null.
    GameObject* FindRoot(std::string_view name) const;

    /// While the returned guard lives, Awake and OnEnable of new components wait; they run in creation
    /// order when the last guard goes. Used to build a whole hierarchy before any of it wakes up.
    class AwakeBatch {
    public:
        explicit AwakeBatch(Scene& s) : s_(s) { ++s_.batchDepth_; }
        ~AwakeBatch() { s_.EndBatch(); }
        AwakeBatch(const AwakeBatch&) = delete;
        AwakeBatch& operator=(const AwakeBatch&) = delete;

    private:
        Scene& s_;
    };

    /// Registers how a named scene is built; LoadScene runs it.
    void RegisterScene(std::string name, std::function<void(Scene&)> build);
    /// Destroys every object that does not survive scene loads and builds the named scene. Inside a
    /// frame step this happens at the end of the frame. False when no such scene is registered.
    bool LoadScene(const std::string& name);

    // Frame phases, called by the runtime.
    void RunPendingStarts();
    void FixedUpdate();
    void Update();
    void LateUpdate();
    void EndOfFrame();
    void Broadcast(void (Component::*hook)(bool), bool value);
    void BroadcastQuit();
    /// Destroys everything now (shutdown).
    void Clear();
    /// True from the start of a frame step to its end.
    bool InFrame() const { return inFrame_; }

    // Used by GameObject, Component and Transform.
    void AddRoot(std::unique_ptr<GameObject> o) { roots_.push_back(std::move(o)); }
    std::unique_ptr<GameObject> Detach(GameObject& o);
    void Register(Component& c);
    void Wake(Component& c);
    void ActivationChanged(GameObject& o, bool nowActive);
    void EnableChanged(Component& c);
    void QueueDestroy(Object& o);
    bool HierarchyBusy() const { return walkDepth_ > 0; }
    RoutineRunner& Routines() { return routines_; }
    /// Components alive in the scene (a transform is not counted); for tests and statistics.
    size_t ComponentCount() const;
    /// Entries a frame pass walks (update, late update, fixed update, waiting starts), nulls included.
    size_t HookListSize(ComponentHook hook) const;

private:
    enum List : int { kAll = 0, kStart = 1, kFixed = 2, kUpdate = 3, kLate = 4 };
    static_assert(Component::kLists == 5);
    void AddTo(List list, Component& c);
    void RemoveFrom(List list, Component& c);
    void Forget(Component& c);
    void EndBatch();
    void DoLoad(const std::string& name);
    void NotifyEnable(Component& c);
    void NotifyDisable(Component& c);
    void DestroyNow(GameObject& o);
    void DestroyComponentNow(Component& c);
    void RunDestroyHooks(GameObject& o);
    void RunDestroyHooks(Component& c);
    void CompactComponents();
    template <class F>
    void ForEachStepping(List list, F&& f);

    RoutineRunner& routines_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> lists_[Component::kLists];  // creation order; null where one left
    bool listDirty_[Component::kLists] = {};
    uint64_t nextOrder_ = 1;
    std::vector<HandleId> pendingWake_;
    std::vector<HandleId> destroyQueue_;
    std::map<std::string, std::function<void(Scene&)>> builders_;
    std::string pendingLoad_;
    int batchDepth_ = 0;
    int stepDepth_ = 0;
    int walkDepth_ = 0;
    bool inFrame_ = false;
};

}  // namespace engine
