#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/routines/routine_runner.h"

namespace engine {

Scene::~Scene() {
    Clear();
}

GameObject* Scene::FindRoot(std::string_view name) const {
    for (auto& r : roots_)
        if (r->Name() == name && !r->IsPendingDestroy()) return r.get();
    return nullptr;
}

void Scene::Register(Component& c) {
    components_.push_back(&c);
}

void Scene::Wake(Component& c) {
    if (batchDepth_ > 0) {
        pendingWake_.push_back(c.Handle());
        return;
    }
    if (c.awoken_ || c.destroyed_) return;
    c.awoken_ = true;
    c.Awake();
    // Awake may have deactivated the object, disabled the component or destroyed it.
    if (c.enabled_ && !c.destroyed_ && c.gameObject_->ActiveInHierarchy()) NotifyEnable(c);
}

void Scene::EndBatch() {
    if (--batchDepth_ > 0) return;
    // Components of a batch wake in creation order; ones destroyed meanwhile are gone from the list.
    std::vector<HandleId> ids;
    ids.swap(pendingWake_);
    for (HandleId id : ids) {
        auto* c = static_cast<Component*>(handles::Resolve(id));
        if (c && c->gameObject_->ActiveInHierarchy()) Wake(*c);
    }
}

void Scene::NotifyEnable(Component& c) {
    if (c.enableNotified_) return;
    c.enableNotified_ = true;
    c.OnEnable();
}

void Scene::NotifyDisable(Component& c) {
    if (!c.enableNotified_) return;
    c.enableNotified_ = false;
    c.OnDisable();
}

void Scene::EnableChanged(Component& c) {
    if (!c.awoken_ || c.destroyed_ || !c.gameObject_->ActiveInHierarchy()) return;
    if (c.enabled_)
        NotifyEnable(c);
    else
        NotifyDisable(c);
}

void Scene::ActivationChanged(GameObject& o, bool nowActive) {
    ++walkDepth_;
    if (nowActive) {
        // Parents first, each object's components in order.
        std::vector<HandleId> ids;
        for (auto& c : o.components_) ids.push_back(c->Handle());
        for (HandleId id : ids) {
            auto* c = static_cast<Component*>(handles::Resolve(id));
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
            routines_.StopAll(&c);
        }
    }
    --walkDepth_;
}

void Scene::QueueDestroy(Object& o) {
    if (auto* go = dynamic_cast<GameObject*>(&o)) go->pendingDestroy_ = true;
    destroyQueue_.push_back(o.Handle());
}

std::unique_ptr<GameObject> Scene::Detach(GameObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : roots_;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &o) {
            std::unique_ptr<GameObject> owned = std::move(list[i]);
            list.erase(list.begin() + static_cast<long>(i));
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
    c.destroyed_ = true;
    if (wasAwake) c.OnDestroy();
}

void Scene::DestroyNow(GameObject& o) {
    ++walkDepth_;
    RunDestroyHooks(o);
    --walkDepth_;
    // Forget every component of the subtree before the memory goes.
    std::vector<const GameObject*> stack{&o};
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        for (auto& c : g->components_) {
            auto it = std::find(components_.begin(), components_.end(), c.get());
            if (it != components_.end()) *it = nullptr;
        }
        for (auto& child : g->children_) stack.push_back(child.get());
    }
    componentsDirty_ = true;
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
    auto it = std::find(components_.begin(), components_.end(), &c);
    if (it != components_.end()) *it = nullptr;
    componentsDirty_ = true;
    auto& list = c.gameObject_->components_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) {
            list.erase(list.begin() + static_cast<long>(i));
            break;
        }
}

void Scene::RunPendingStarts() {
    inFrame_ = true;
    ++stepDepth_;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && !c->started_ && c->IsActiveAndEnabled()) {
            c->started_ = true;
            c->Start();
        }
    }
    --stepDepth_;
}

template <class F>
void Scene::ForEachStepping(F&& f) {
    ++stepDepth_;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->started_ && c->IsActiveAndEnabled()) f(*c);
    }
    --stepDepth_;
}

void Scene::FixedUpdate() {
    ForEachStepping([](Component& c) { c.FixedUpdate(); });
}
void Scene::Update() {
    ForEachStepping([](Component& c) { c.Update(); });
}
void Scene::LateUpdate() {
    ForEachStepping([](Component& c) { c.LateUpdate(); });
}

void Scene::Broadcast(void (Component::*hook)(bool), bool value) {
    ++stepDepth_;
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->IsActiveAndEnabled()) (c->*hook)(value);
    }
    --stepDepth_;
}

void Scene::BroadcastQuit() {
    size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->IsActiveAndEnabled()) c->OnApplicationQuit();
    }
}

void Scene::EndOfFrame() {
    // Destroy hooks may destroy more; keep going until the queue is empty.
    while (!destroyQueue_.empty()) {
        std::vector<HandleId> queue;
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
        name.swap(pendingLoad_);
        inFrame_ = false;
        DoLoad(name);
    }
    inFrame_ = false;
    CompactComponents();
}

void Scene::CompactComponents() {
    if (!componentsDirty_ || stepDepth_ > 0) return;
    std::erase(components_, nullptr);
    componentsDirty_ = false;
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
        pendingLoad_ = name;
        return true;
    }
    DoLoad(name);
    return true;
}

void Scene::DoLoad(const std::string& name) {
    std::vector<HandleId> doomed;
    for (auto& r : roots_)
        if (!r->persistent_) doomed.push_back(r->Handle());
    for (HandleId id : doomed)
        if (auto* go = static_cast<GameObject*>(handles::Resolve(id))) DestroyNow(*go);
    CompactComponents();
    name_ = name;
    builders_[name](*this);
}

void Scene::Clear() {
    while (!roots_.empty()) DestroyNow(*roots_.back());
    destroyQueue_.clear();
    pendingWake_.clear();
    components_.clear();
    componentsDirty_ = false;
}

}  // namespace engine
