/*
 * Builds scene objects and keeps their tree, active flags and version counters in step. Create
 * attaches the transform first and only then links the object to its parent or the scene's roots.
 * Later components take the same road through Attach, which registers them with the scene and
 * wakes them if the object is active. The hooks themselves are run by the scene: SetActive updates
 * the flags and then calls it, and Destroy only puts the target in its queue.
 */
#include "engine/scene/game_object.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components in reverse, so that nothing outlives what it was attached to.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Scene& scene = Scene::Current();
    std::unique_ptr<GameObject> o(new GameObject(scene, std::move(name)));
    GameObject* raw = o.get();
    // The transform has to be the first component: Attach knows it by its place at the front, and
    // copies transform_ into every component attached later.
    raw->transform_ = static_cast<Transform*>(raw->Attach(std::make_unique<Transform>()));
    if (parent) {
        raw->parent_ = &parent->gameObject();
        raw->activeInHierarchy_ = raw->parent_->activeInHierarchy_;
        parent->gameObject().children_.push_back(std::move(o));
        ++hierarchyVersion_;
    } else {
        scene.AddRoot(std::move(o));
    }
    return raw;
}

void GameObject::RefreshActiveInHierarchy() {
    bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // the subtree below is already right
    activeInHierarchy_ = now;
    for (auto& child : children_) child->RefreshActiveInHierarchy();
}

void GameObject::SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    if (transform_) transform_->TellWatchers();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Hooks follow the effective state, not the object's own flag. Under an inactive parent,
    // SetActive(true) changes activeSelf_ alone, and the components wait for the parent.
    bool was = activeInHierarchy_;
    activeSelf_ = active;
    // The whole subtree sees its new state before the first OnEnable or OnDisable runs.
    RefreshActiveInHierarchy();
    if (was != activeInHierarchy_) scene_->ActivationChanged(*this, activeInHierarchy_);
}

void GameObject::DontDestroyOnLoad() {
    GameObject* root = this;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

bool GameObject::SurvivesSceneLoad() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->persistent_;
}

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // The object's stamp takes the new global count: at version 7, both become 8, so caches made
    // at 7 see a newer stamp.
    componentsStamp_ = ++componentsVersion_;
    if (dynamic_cast<Transform*>(raw) && transform_) {
        Log::Error("An object has exactly one transform; '" + name_ + "' already has one");
        components_.pop_back();
        return transform_;
    }
    if (raw == components_.front().get() && dynamic_cast<Transform*>(raw)) {
        raw->awoken_ = true;  // a transform has no hooks to run
        raw->transform_ = static_cast<Transform*>(raw);
        return raw;
    }
    raw->transform_ = transform_;
    // Registering gives the component its creation order and list slots, which must exist before
    // Awake can run.
    scene_->Register(*raw);
    if (ActiveInHierarchy()) scene_->Wake(*raw);
    return raw;
}

void Destroy(GameObject* object) {
    if (!object || object->IsPendingDestroy()) return;
    object->scene().QueueDestroy(*object);
}

void Destroy(Component* component) {
    if (!component) return;
    component->gameObject().scene().QueueDestroy(*component);
}

}  // namespace engine
