/*
 * Runs the life of components, from registration and waking through the frame hooks to
 * destruction. Components sit in several lists and remember their slot in each; leaving a list
 * only nulls the slot, so a pass can continue by index, and CompactComponents closes the gaps
 * later. RunPendingStarts comes first in a frame, because the frame passes skip components not yet
 * started. EndOfFrame comes last: it empties the destroy queue, then carries out a scene load that
 * was put off during the frame.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/routines/routine_runner.h"

namespace engine {

namespace {
Scene* gCurrent = nullptr;
}

Scene& Scene::Current() {
    assert(gCurrent && "no scene is current: the runtime sets one with Scene::SetCurrent");
    return *gCurrent;
}

Scene* Scene::CurrentOrNull() {
    return gCurrent;
}

void Scene::SetCurrent(Scene* scene) {
    gCurrent = scene;
}

Scene::~Scene() {
    Clear();
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (auto& r : roots_)
        if (r->Name() == name && !r->IsPendingDestroy()) return r.get();
    return nullptr;
}

// A slot of -1 means the component is not in the list, so adding it twice changes nothing.
void Scene::AddTo(List list, Component& c) {
    if (c.listSlot_[list] >= 0) return;
    c.listSlot_[list] = static_cast<int32_t>(lists_[list].size());
    lists_[list].push_back(&c);
}

// The entry is nulled, not erased, so the other slots stay valid: removing slot 2 of five leaves
// five entries with a gap at 2 until the list is compacted.
void Scene::RemoveFrom(List list, Component& c) {
    int32_t& slot = c.listSlot_[list];
    if (slot < 0) return;
    lists_[list][static_cast<size_t>(slot)] = nullptr;
    slot = -1;
    listDirty_[list] = true;
}

void Scene::Forget(Component& c) {
    for (int l = 0; l < Component::kLists; ++l) RemoveFrom(static_cast<List>(l), c);
}

// Appending in the order of registration keeps these lists sorted by creation. The start list is
// different: NotifyEnable fills it, so RunPendingStarts has to sort it.
void Scene::Register(Component& c) {
    c.order_ = nextOrder_++;
    AddTo(kAll, c);
    uint16_t hooks = c.Hooks();
    if (hooks & kHookFixedUpdate) AddTo(kFixed, c);
    if (hooks & kHookUpdate) AddTo(kUpdate, c);
    if (hooks & kHookLateUpdate) AddTo(kLate, c);
}

size_t Scene::ComponentCount() const {
    size_t n = 0;
    // Gaps left by RemoveFrom are not counted, whereas HookListSize includes them.
    for (Component* c : lists_[kAll]) n += c != nullptr;
    return n;
}

size_t Scene::HookListSize(ComponentHook hook) const {
    switch (hook) {
        case kHookStart:
            return lists_[kStart].size();
        case kHookFixedUpdate:
            return lists_[kFixed].size();
        case kHookUpdate:
            return lists_[kUpdate].size();
        case kHookLateUpdate:
            return lists_[kLate].size();
        default:
            return lists_[kAll].size();
    }
}

void Scene::Wake(Component& c) {
    if (batchDepth_ > 0) {
        // A handle is kept instead of a pointer, since the component may be destroyed before the
        // batch ends.
        pendingWake_.push_back(c.Handle());
        return;
    }
    if (c.awoken_ || c.destroyed_) return;
    // Set before the hook, so that an Awake that switches its object off and on again cannot run a
    // second time.
    c.awoken_ = true;
    c.Awake();
    // Awake may have deactivated the object, disabled the component or destroyed it.
    if (c.enabled_ && !c.destroyed_ && c.gameObject_->ActiveInHierarchy()) NotifyEnable(c);
}

void Scene::EndBatch() {
    // Batches nest; only the end of the outermost one wakes anything.
    if (--batchDepth_ > 0) return;
    // Components of a batch wake in creation order; ones destroyed meanwhile are gone from the list.
    std::vector<HandleId> ids;
    // An Awake may open a batch of its own. Swapping the queue out first lets that batch fill and
    // drain pendingWake_ without disturbing this loop.
    ids.swap(pendingWake_);
    for (HandleId id : ids) {
        auto* c = static_cast<Component*>(handles::Resolve(id));
        if (c && c->gameObject_->ActiveInHierarchy()) Wake(*c);
    }
}

// The flag pairs the two hooks: OnEnable cannot run twice without an OnDisable between. It is set
// before the call, so a disable from inside OnEnable still gets its OnDisable.
void Scene::NotifyEnable(Component& c) {
    if (c.enableNotified_) return;
    c.enableNotified_ = true;
    // Waiting for its Start from now on: only components that are active and enabled ever start.
    if (!c.started_) AddTo(kStart, c);
    c.OnEnable();
}

void Scene::NotifyDisable(Component& c) {
    if (!c.enableNotified_) return;
    c.enableNotified_ = false;
    c.OnDisable();
}

void Scene::EnableChanged(Component& c) {
    // A component that has not woken needs nothing here, as Wake looks at enabled_ after Awake.
    if (!c.awoken_ || c.destroyed_ || !c.gameObject_->ActiveInHierarchy()) return;
    if (c.enabled_)
        NotifyEnable(c);
    else
        NotifyDisable(c);
}

// Expects the flags of the whole subtree to be refreshed already. A child whose own flag is off is
// passed over with everything below it, because its effective state did not change.
void Scene::ActivationChanged(GameObject& o, bool nowActive) {
    ++walkDepth_;
    if (nowActive) {
        // Parents first, each object's components in order.
        // Handles, as a component's OnEnable may destroy another; on the stack for the usual few, so
        // taking an item from the pool allocates nothing.
        constexpr size_t kInline = 16;
        HandleId inlineIds[kInline];
        std::vector<HandleId> more;
        size_t count = o.components_.size();
        if (count > kInline) more.resize(count);
        HandleId* ids = count > kInline ? more.data() : inlineIds;
        for (size_t i = 0; i < count; ++i) ids[i] = o.components_[i]->Handle();
        for (size_t i = 0; i < count; ++i) {
            auto* c = static_cast<Component*>(handles::Resolve(ids[i]));
            // Asked again for each component, since an earlier OnEnable may have switched the
            // object off; the rest then stay as they are.
            if (!c || !o.ActiveInHierarchy()) continue;
            if (!c->awoken_)
                Wake(*c);
            else if (c->enabled_)
                NotifyEnable(*c);
        }
        for (size_t i = 0; i < o.children_.size(); ++i) {
            GameObject& child = *o.children_[i];
            if (child.activeSelf_) ActivationChanged(child, true);
        }
    } else {
        // Children first, each object's components in reverse.
        for (size_t i = o.children_.size(); i-- > 0;) {
            GameObject& child = *o.children_[i];
            if (child.activeSelf_) ActivationChanged(child, false);
        }
        for (size_t i = o.components_.size(); i-- > 0;) {
            Component& c = *o.components_[i];
            NotifyDisable(c);
            // Routines end here even for a component that was disabled and gets no OnDisable.
            routines_.StopAll(&c);
        }
    }
    --walkDepth_;
}

void Scene::QueueDestroy(Object& o) {
    if (auto* go = dynamic_cast<GameObject*>(&o)) go->pendingDestroy_ = true;
    // The handle lets EndOfFrame skip a target that has already gone, for instance together with
    // its parent.
    destroyQueue_.push_back(o.Handle());
}

// Takes the object out of its owner's list and hands ownership to the caller, which decides when
// it is freed. The result is null if the list does not hold it.
std::unique_ptr<GameObject> Scene::Detach(GameObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &o) {
            std::unique_ptr<GameObject> owned = std::move(list[i]);
            list.erase(list.begin() + static_cast<long>(i));
            ++GameObject::hierarchyVersion_;
            return owned;
        }
    }
    return nullptr;
}

void Scene::RunDestroyHooks(GameObject& o) {
    for (size_t i = o.children_.size(); i-- > 0;)
        if (i < o.children_.size()) RunDestroyHooks(*o.children_[i]);
    for (size_t i = o.components_.size(); i-- > 0;) RunDestroyHooks(*o.components_[i]);
}

void Scene::RunDestroyHooks(Component& c) {
    NotifyDisable(c);
    routines_.StopAll(&c);
    // OnDestroy only for components that woke; either way the component counts as destroyed from here.
    bool wasAwake = c.awoken_ && !c.destroyed_;
    // Set before OnDestroy, so that GetComponent no longer finds the component and a repeated call
    // does not run the hook again.
    c.destroyed_ = true;
    if (wasAwake) c.OnDestroy();
}

// The order matters: hooks run while the subtree is still linked, then the lists drop their raw
// pointers, and only then is the memory freed.
void Scene::DestroyNow(GameObject& o) {
    ++walkDepth_;
    RunDestroyHooks(o);
    --walkDepth_;
    // Forget every component of the subtree before the memory goes.
    std::vector<const GameObject*> stack{&o};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_) Forget(*c);
        for (auto& child : g->children_) stack.push_back(child.get());
    }
    std::unique_ptr<GameObject> owned = Detach(o);
    owned.reset();
}

void Scene::DestroyComponentNow(Component& c) {
    if (dynamic_cast<Transform*>(&c)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object '" + c.Name() +
                   "' instead");
        return;
    }
    RunDestroyHooks(c);
    Forget(c);
    GameObject& owner = *c.gameObject_;  // erasing the component frees it
    auto& list = owner.components_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) {
            list.erase(list.begin() + static_cast<long>(i));
            owner.componentsStamp_ = ++GameObject::componentsVersion_;
            break;
        }
}

void Scene::RunPendingStarts() {
    // From here until EndOfFrame, LoadScene only records the name.
    inFrame_ = true;
    ++stepDepth_;
    // Starts run in creation order, whatever order the components became enabled in.
    auto& pending = lists_[kStart];
    // The gaps must go before the sort, whose comparison reads both components.
    if (listDirty_[kStart]) std::erase(pending, nullptr), listDirty_[kStart] = false;
    std::sort(pending.begin(), pending.end(),
              [](Component* a, Component* b) { return a->order_ < b->order_; });
    // Sorting moved the entries, so each slot is rewritten; with an old one, RemoveFrom would null
    // some other component's entry.
    for (size_t i = 0; i < pending.size(); ++i) pending[i]->listSlot_[kStart] = static_cast<int32_t>(i);
    // Components enabled by a Start wait for the next frame.
    size_t n = pending.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = pending[i];
        if (!c) continue;
        // A component that is inactive at this point also leaves the list; NotifyEnable adds it
        // again when it is next enabled.
        RemoveFrom(kStart, *c);
        if (c->started_ || !c->IsActiveAndEnabled()) continue;
        // Marked even if the class has no Start, because the frame passes require it.
        c->started_ = true;
        if (c->Hooks() & kHookStart) c->Start();
    }
    --stepDepth_;
}

template <class F>
void Scene::ForEachStepping(List list, F&& f) {
    // A raised depth keeps CompactComponents from shifting entries under the index. With ten
    // entries at the start, one added by a hook lands in slot 10 and is not visited in this pass.
    ++stepDepth_;
    // By index, with the length fixed at the start: components added by a hook wait for the next pass.
    auto& items = lists_[list];
    size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (c && c->started_ && c->IsActiveAndEnabled()) f(*c);
    }
    --stepDepth_;
}

void Scene::FixedUpdate() {
    ForEachStepping(kFixed, [](Component& c) { c.FixedUpdate(); });
}
void Scene::Update() {
    ForEachStepping(kUpdate, [](Component& c) { c.Update(); });
}
void Scene::LateUpdate() {
    ForEachStepping(kLate, [](Component& c) { c.LateUpdate(); });
}

// Goes through the list of all components and, unlike the frame passes, also reaches those that
// have not started.
void Scene::Broadcast(void (Component::*hook)(bool), bool value) {
    ++stepDepth_;
    auto& all = lists_[kAll];
    size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = all[i];
        if (c && c->IsActiveAndEnabled()) (c->*hook)(value);
    }
    --stepDepth_;
}

void Scene::BroadcastQuit() {
    auto& all = lists_[kAll];
    size_t n = all.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = all[i];
        if (c && c->IsActiveAndEnabled()) c->OnApplicationQuit();
    }
}

void Scene::EndOfFrame() {
    // Destroy hooks may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<HandleId> queue;
        // Requests made by destroy hooks land in the emptied queue and are handled in the next
        // round.
        queue.swap(destroyQueue_);
        for (HandleId id : queue) {
            Object* o = handles::Resolve(id);
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(*c);
        }
    }
    if (!pendingLoad_.empty()) {
        std::string name;
        // The name is taken out and the flag cleared before loading, so a LoadScene call from a
        // destroy hook or the builder loads at once.
        name.swap(pendingLoad_);
        inFrame_ = false;
        DoLoad(name);
    }
    inFrame_ = false;
    CompactComponents();
}

void Scene::CompactComponents() {
    // Moving entries during a pass would make it skip some. Otherwise [a, null, c] becomes [a, c],
    // and the slot of c goes from 2 to 1.
    if (stepDepth_ > 0) return;
    for (int l = 0; l < Component::kLists; ++l) {
        if (!listDirty_[l]) continue;
        auto& items = lists_[l];
        size_t out = 0;
        for (Component* c : items)
            if (c) {
                c->listSlot_[l] = static_cast<int32_t>(out);
                items[out++] = c;
            }
        items.resize(out);
        listDirty_[l] = false;
    }
}

void Scene::RegisterScene(std::string name, std::function<void(Scene&)> build) {
    builders_[std::move(name)] = std::move(build);
}

bool Scene::LoadScene(const std::string& name) {
    if (!builders_.count(name)) {
        Log::Error("There is no scene named '" + name + "'");
        return false;
    }
    if (inFrame_) {
        // A later request in the same frame replaces this one. True means the scene exists, not
        // that it is already loaded.
        pendingLoad_ = name;
        return true;
    }
    DoLoad(name);
    return true;
}

void Scene::DoLoad(const std::string& name) {
    // Handles are gathered first, because DestroyNow erases from roots_ and a destroy hook may
    // take other roots with it.
    std::vector<HandleId> doomed;
    for (auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r->Handle());
    for (HandleId id : doomed)
        if (auto* go = static_cast<GameObject*>(handles::Resolve(id))) DestroyNow(*go);
    CompactComponents();
    name_ = name;
    builders_[name](*this);
}

// Persistent roots go too, unlike in a scene load. Destroy requests and wakes still queued are
// dropped.
void Scene::Clear() {
    while (!roots_.empty()) DestroyNow(*roots_.back());
    destroyQueue_.clear();
    pendingWake_.clear();
    for (int l = 0; l < Component::kLists; ++l) {
        for (Component* c : lists_[l])
            if (c) c->listSlot_[l] = -1;
        lists_[l].clear();
        listDirty_[l] = false;
    }
}

}  // namespace engine
