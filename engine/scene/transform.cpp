/*
 * Works out world poses from local ones along the chain of parents, and edits the tree that chain
 * runs through. A setter stores only local values and marks the subtree stale; the next read of a
 * world value runs Recompute, which brings the parent up to date first. World setters convert
 * through the parent's pose before they write. SetParent hands ownership of the GameObject between
 * a parent's children and the scene's roots, then marks the moved subtree stale, so cached poses
 * follow the new chain.
 */
#include "engine/scene/transform.h"

#include <algorithm>
#include <cassert>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

Transform* Transform::Parent() const {
    GameObject* p = gameObject().parent_;
    return p ? &p->transform() : nullptr;
}

void Transform::MarkStale() {
    MarkSubtreeStale(gameObject());
}

void Transform::MarkSubtreeStale(const GameObject& o) {
    Transform& t = *o.transform_;
    t.worldStale_ = true;
    if (t.watches_) t.TellWatchers();
    // A stale child is skipped with its whole subtree. That holds because Recompute refreshes the
    // ancestors first, so nothing below a stale transform can be fresh.
    for (auto& child : o.children_)
        if (!child->transform_->worldStale_) MarkSubtreeStale(*child);
}

Transform::~Transform() {
    while (watches_) Unwatch(*watches_);
}

void Transform::Watch(PoseWatch& w) {
    assert(!w.watched_ && "a pose watch watches one transform at a time");
    w.watched_ = this;
    w.next_ = watches_;
    watches_ = &w;
}

void Transform::PoseWatch::StopWatching() {
    if (watched_) watched_->Unwatch(*this);
}

void Transform::Unwatch(PoseWatch& w) {
    if (w.watched_ != this) return;
    for (PoseWatch** at = &watches_; *at; at = &(*at)->next_)
        if (*at == &w) {
            *at = w.next_;
            break;
        }
    w.next_ = nullptr;
    w.watched_ = nullptr;
}

void Transform::TellWatchers() {
    // A watcher may unlink itself while it is told.
    for (PoseWatch* w = watches_; w;) {
        // Read before the call, because Unwatch nulls next_ and the walk would otherwise end at a
        // watcher that unlinked itself.
        PoseWatch* next = w->next_;
        w->PoseStale();
        w = next;
    }
}

void Transform::Recompute() const {
    const Transform* p = Parent();
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    if (p) {
        // World() recomputes a stale parent first, so the recursion climbs to the nearest fresh
        // ancestor and computes each level below it once.
        const WorldPose& up = p->World();
        world_.matrix = up.matrix * local;
        world_.rotation = (up.rotation * localRotation_).Normalized();
        world_.scale = Vector3::Scale(up.scale, localScale_);
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    const auto& m = world_.matrix.m;
    world_.position = {m[12], m[13], m[14]};
    // Counts recomputes, not writes: ten writes between two reads raise it by one.
    ++world_.version;
    worldStale_ = false;
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    q = q.Normalized();
    if (SameBits(localPosition_, p) && SameBits(localRotation_, q)) return;
    localPosition_ = p;
    localRotation_ = q;
    Changed();
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
    Transform* p = Parent();
    SetLocalPositionAndRotation(p ? p->InverseTransformPoint(position) : position,
                                p ? p->Rotation().Inverse() * rotation : rotation);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const auto& m = World().matrix.m;
    return {m[0] * local.x + m[4] * local.y + m[8] * local.z + m[12],
            m[1] * local.x + m[5] * local.y + m[9] * local.z + m[13],
            m[2] * local.x + m[6] * local.y + m[10] * local.z + m[14]};
}

// An axis scaled to almost nothing cannot be undone, so it yields 0 instead of infinity: (2, 0, 4)
// gives (0.5, 0, 0.25).
static Vector3 SafeInverseScale(Vector3 s) {
    auto inv = [](float f) { return std::abs(f) < 1e-8f ? 0.0f : 1.0f / f; };
    return {inv(s.x), inv(s.y), inv(s.z)};
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Transform* p = Parent();
    // Climbs to the root first, then undoes each level on the way back: offset, rotation, scale.
    // With an unrotated root at (10, 0, 0) scaled by 2, world (14, 0, 0) becomes (4, 0, 0), then
    // (2, 0, 0).
    Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
    return Vector3::Scale(SafeInverseScale(localScale_),
                          localRotation_.Inverse() * (inParent - localPosition_));
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = Parent();
    Write(localPosition_, p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = Parent();
    Write(localRotation_, (p ? p->Rotation().Inverse() * world : world).Normalized());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 up) {
    Vector3 dir = worldTarget - Position();
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

// A transform counts as its own child here; SetParent relies on that to refuse putting an object
// under itself.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->Parent())
        if (t == ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    GameObject& me = gameObject();
    if (parent == Parent()) return;
    ++poseVersion_;
    if (parent && parent->IsChildOf(this)) {
        Log::Error("Cannot put '" + me.Name() + "' under '" + parent->gameObject().Name() +
                   "': it would become its own ancestor");
        return;
    }
    Scene& scene = me.scene();
    if (scene.HierarchyBusy()) {
        Log::Error("Cannot move '" + me.Name() +
                   "' while the hierarchy is being walked; move it from the next frame step instead");
        return;
    }
    // Taken before Detach, while the old parents still define the world pose.
    Vector3 worldPos = Position();
    Quaternion worldRot = Rotation();
    Vector3 worldScale = LossyScale();
    bool wasActive = me.ActiveInHierarchy();

    std::unique_ptr<GameObject> owned = scene.Detach(me);
    if (parent) {
        me.parent_ = &parent->gameObject();
        parent->gameObject().children_.push_back(std::move(owned));
        ++GameObject::hierarchyVersion_;
    } else {
        me.parent_ = nullptr;
        scene.AddRoot(std::move(owned));
    }
    // No local value has changed, but the pose now depends on other parents, so the subtree has to
    // be marked stale explicitly.
    Changed();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
        // Divides out the parent's scale per axis: a world scale of 6 under a parent scaled by 2
        // gives 3. Assigning directly bypasses Write, hence the Changed call that follows.
        localScale_ = Vector3::Scale(worldScale, SafeInverseScale(parentScale));
        Changed();
    }
    me.RefreshActiveInHierarchy();
    bool nowActive = me.ActiveInHierarchy();
    if (wasActive != nowActive) scene.ActivationChanged(me, nowActive);
}

int Transform::ChildCount() const {
    return static_cast<int>(gameObject().children_.size());
}

Transform* Transform::GetChild(int index) const {
    auto& kids = gameObject().children_;
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return &kids[index]->transform();
}

// Each step takes the first child with the wanted name and does not go back to try a namesake. An
// empty path returns this transform, so "A/" ends at A.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : at->gameObject().children_)
            if (child->Name() == part) {
                next = &child->transform();
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::SiblingIndex() const {
    GameObject& me = gameObject();
    const auto& list = me.parent_ ? me.parent_->children_ : me.scene().Roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &me) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    GameObject& me = gameObject();
    if (!me.parent_) return;  // root order has no meaning for drawing or lookup
    auto& list = me.parent_->children_;
    int from = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from < 0 || from == index) return;
    auto owned = std::move(list[from]);
    list.erase(list.begin() + from);
    // The index is the final place, counted after the removal: in A B C D, moving A to 2 gives B C
    // A D.
    list.insert(list.begin() + index, std::move(owned));
    // The order of children is the interface's drawing and hit order: caches of the hierarchy must
    // hear of it like of a move.
    ++GameObject::hierarchyVersion_;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (Transform* p = t->Parent()) t = p;
    return t;
}

}  // namespace engine
