#pragma once
// A scene object: a name, a layer, an active flag, a transform, components and children. It owns its
// components and its children; the scene owns the roots.
#include <cassert>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/component_cast.h"
#include "engine/scene/transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    /// A new active object in the current runtime's scene, under `parent` when one is given.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Layer() const { return layer_; }
    /// A new layer is news to whatever copied the object's pose with it (Transform::PoseWatch).
    void SetLayer(int layer);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool ActiveSelf() const { return activeSelf_; }
    /// Kept up to date on every activation and parent change, so asking is a load.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }
    bool IsPendingDestroy() const { return pendingDestroy_; }
    /// Keeps this object's root when another scene is loaded.
    void DontDestroyOnLoad();
    bool SurvivesSceneLoad() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// Attaches a component made elsewhere (a factory, a clone).
    Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    /// The first component of the class, enabled or not.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    /// This object's or a descendant's component, depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children_)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return children_; }
    GameObject* Parent() const { return parent_; }
    /// Counts every change of any object's list of children in the process (a child made, moved or
    /// taken away): a cache of who sits under whom compares it to know whether anything changed at all.
    static uint64_t HierarchyVersion() { return hierarchyVersion_; }
    /// Counts every component added to or taken from any object in the process.
    static uint64_t ComponentsVersion() { return componentsVersion_; }
    /// Both counts together: a cache of component lookups (who has which component, under whom) that
    /// was made at one stamp still holds while the stamp is the same.
    struct LookupStamp {
        uint64_t hierarchy = ~0ull;
        uint64_t components = ~0ull;
        bool operator==(const LookupStamp&) const = default;
    };
    static LookupStamp CurrentLookupStamp() { return {hierarchyVersion_, componentsVersion_}; }
    /// ComponentsVersion() as of the last change of this object's own components: a cache of what one
    /// object has holds while the stamp is no newer than the version the cache was made at.
    uint64_t ComponentsStamp() const { return componentsStamp_; }

private:
    friend class Scene;
    friend class Transform;

    GameObject(Scene& scene, std::string name);
    Component* Attach(std::unique_ptr<Component> c);
    /// Recomputes the active-in-hierarchy flag of this object and, where it changed, of its subtree.
    void RefreshActiveInHierarchy();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }

    static inline uint64_t hierarchyVersion_ = 0;
    static inline uint64_t componentsVersion_ = 0;
    // What a walk down the hierarchy reads comes first, to share a cache line.
    Scene* scene_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    GameObject* parent_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool persistent_ = false;
    bool pendingDestroy_ = false;
    int layer_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    uint64_t componentsStamp_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

/// Destroys the object (with its children) or the component at the end of the frame.
void Destroy(GameObject* object);
void Destroy(Component* component);
/// A deep copy of the template's hierarchy with every configured field, under `parent` when given.
/// References between objects of the template point into the copy; other references are kept.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
    GameObject* copy = Instantiate(component.gameObject(), parent);
    return copy->template GetComponent<T>();
}

}  // namespace engine
