#pragma once
// Position, rotation and scale, relative to the parent. The world pose (position, rotation, scale and the
// matrix) is cached: a change marks the transform and its subtree stale, and the next read recomputes
// only what is stale, so reading an unmoved object's world values is a load.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/component.h"

namespace engine {

class Transform final : public Component {
public:
    BUMPA_COMPONENT(Transform)

    // Writing a local value that is already there, bit for bit, changes nothing and marks nothing stale.
    Vector3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { Write(localPosition_, p); }
    Quaternion LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { Write(localRotation_, q.Normalized()); }
    Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { Write(localRotation_, Quaternion::Euler(deg)); }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { Write(localScale_, s); }
    /// Sets the local position and rotation with one invalidation.
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 Position() const { return World().position; }
    void SetPosition(Vector3 world);
    Quaternion Rotation() const { return World().rotation; }
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    /// The product of the scales up the chain (exact without rotated non-uniform scales).
    Vector3 LossyScale() const { return World().scale; }
    /// Local to world: the product of every translation, rotation and scale up the chain.
    const Matrix4x4& LocalToWorldMatrix() const { return World().matrix; }
    /// Bumped whenever this transform's world pose may have changed (its own or an ancestor's change).
    uint64_t WorldVersion() const { return World().version; }

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    void SetForward(Vector3 dir) { SetRotation(Quaternion::LookRotation(dir)); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }

    void Translate(Vector3 worldDelta) { SetPosition(Position() + worldDelta); }
    void LookAt(Vector3 worldTarget, Vector3 up = Vector3::Up());
    void Rotate(Vector3 eulerDeg) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }

    /// Null for a root.
    Transform* Parent() const;
    /// Moves this object under `parent` (null: to the scene's roots). With `worldPositionStays` the world
    /// pose is kept, otherwise the local one. Refused (with an error) when it would make a cycle.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const;
    Transform* GetChild(int index) const;
    /// A descendant by a "Child/Grandchild" path, or null.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    Transform* Root();

    /// Counts every change of any transform's pose or parent in the process.
    static uint64_t PoseVersion() { return poseVersion_; }

    /// Something that keeps a copy of a transform's world pose (a physics body) and wants to hear when
    /// that copy may be out of date. It is told once, at the change that makes the pose stale after it
    /// was last read (this transform's own change or an ancestor's, a new parent): a watcher that reads
    /// the pose whenever it is told hears of every later change.
    class PoseWatch {
    public:
        virtual void PoseStale() = 0;
        /// Unlinks from the watched transform, if any.
        void StopWatching();

    protected:
        PoseWatch() = default;
        // Copies start unlinked: a link belongs to one watcher and one transform.
        PoseWatch(const PoseWatch&) {}
        PoseWatch& operator=(const PoseWatch&) { return *this; }
        ~PoseWatch() { StopWatching(); }

    private:
        friend class Transform;
        PoseWatch* next_ = nullptr;
        Transform* watched_ = nullptr;
    };
    /// Links `w` to this transform until it stops watching or the transform goes; `w` must not be
    /// watching another transform.
    void Watch(PoseWatch& w);
    /// Tells the watchers that what they copied may have changed without a pose change (the layer).
    void TellWatchers();
    ~Transform() override;

private:
    friend class GameObject;
    struct WorldPose {
        Matrix4x4 matrix;
        Quaternion rotation;
        Vector3 position;
        Vector3 scale = Vector3::One();
        uint64_t version = 0;
    };
    const WorldPose& World() const {
        if (worldStale_) Recompute();
        return world_;
    }
    void Recompute() const;
    void Unwatch(PoseWatch& w);
    /// Marks this transform and its subtree stale; a stale transform's subtree is stale already, so
    /// the many writes between two reads cost a flag test each.
    void Changed() {
        ++poseVersion_;
        if (!worldStale_) MarkStale();
    }
    void MarkStale();
    // Walks objects rather than transforms: a transform's way back to its object is a load a walk saves.
    static void MarkSubtreeStale(const GameObject& o);
    // Signed zeros and NaNs compare by their bits, so a skipped write is one that would store the same.
    template <class V>
    static bool SameBits(const V& a, const V& b) {
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    }
    template <class V>
    void Write(V& field, const V& value) {
        if (SameBits(field, value)) return;
        field = value;
        Changed();
    }

    static inline uint64_t poseVersion_ = 0;
    PoseWatch* watches_ = nullptr;
    mutable bool worldStale_ = true;  // beside the watchers: marking a subtree stale reads both
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::One();
    mutable WorldPose world_;
};

}  // namespace engine
