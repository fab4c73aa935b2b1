/*
 * Turns collider components into WorldShape values and tells the current PhysicsWorld about their
 * changes. ComputeWorldShape sets the centre and rotation, then the concrete type's FillShape adds
 * the kind and the scaled sizes. Setters store a value and end in ShapeChanged, while enabling and
 * disabling add the collider to the world and remove it. Configure writes the fields directly and
 * asks for no rebuild.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/game_object.h"
#include "engine/visuals/mesh_renderer.h"

namespace engine {

namespace {
float MaxAbs(float a, float b) {
    return std::max(std::fabs(a), std::fabs(b));
}
}  // namespace

Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().GetComponentInParent<Rigidbody>();
}

WorldShape Collider::ComputeWorldShape() const {
    WorldShape s;
    const Transform& t = transform();
    s.center = t.TransformPoint(center_);
    s.rotation = t.Rotation();
    FillShape(s, t.LossyScale());
    return s;
}

void Collider::SetIsTrigger(bool on) {
    isTrigger_ = on;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

// Does nothing while `body` is null, so setters can be used before the collider has a body or when
// no world exists.
void Collider::ShapeChanged() {
    if (body)
        if (auto* w = PhysicsWorld::Current()) w->Rebuild(*this);
}

void Collider::Configure(Archive& a) {
    a.Field("isTrigger", isTrigger_).Field("center", center_);
}

void Collider::OnEnable() {
    if (auto* w = PhysicsWorld::Current()) w->Add(*this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Current()) w->Remove(*this);
}

void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    ShapeChanged();
}

void BoxCollider::Configure(Archive& a) {
    Collider::Configure(a);
    a.Field("size", size_);
}

// The absolute value keeps a mirrored object's extents positive: size 2 at scale -3 gives a half
// extent of 3.
void BoxCollider::FillShape(WorldShape& s, Vector3 scale) const {
    s.kind = ShapeKind::Box;
    s.halfExtents = {std::fabs(size_.x * scale.x) * 0.5f, std::fabs(size_.y * scale.y) * 0.5f,
                     std::fabs(size_.z * scale.z) * 0.5f};
}

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

void SphereCollider::Configure(Archive& a) {
    Collider::Configure(a);
    a.Field("radius", radius_);
}

// A sphere cannot stretch along one axis, so the largest scale counts: radius 0.5 at scale (1, -4,
// 2) becomes 2.
void SphereCollider::FillShape(WorldShape& s, Vector3 scale) const {
    s.kind = ShapeKind::Sphere;
    s.radius = std::fabs(radius_) * std::max(MaxAbs(scale.x, scale.y), std::fabs(scale.z));
}

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    // An out-of-range axis is pulled to the nearest valid one here (5 becomes 2), whereas
    // Configure reports an error and falls back to y.
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

void CapsuleCollider::Configure(Archive& a) {
    Collider::Configure(a);
    a.Field("radius", radius_).Field("height", height_).Field("direction", direction_);
    if (a.IsReading() && (direction_ < 0 || direction_ > 2)) {
        a.AddError(a.Context() + " field 'direction': expected 0 (x), 1 (y) or 2 (z)");
        direction_ = 1;
    }
}

// The axis scale stretches the height and the larger of the other two scales the radius. With
// radius 0.5, height 2, direction y and scale (1, 3, 2), the radius is 1, half the height is 3 and
// halfSegment is 2.
void CapsuleCollider::FillShape(WorldShape& s, Vector3 scale) const {
    s.kind = ShapeKind::Capsule;
    s.axis = direction_;
    float along = direction_ == 0 ? scale.x : (direction_ == 1 ? scale.y : scale.z);
    float across = direction_ == 0 ? MaxAbs(scale.y, scale.z)
                                   : (direction_ == 1 ? MaxAbs(scale.x, scale.z) : MaxAbs(scale.x, scale.y));
    s.radius = std::fabs(radius_) * across;
    float half = std::fabs(height_ * along) * 0.5f;
    // A capsule shorter than its own diameter ends up as a sphere with a zero-length segment,
    // never a negative one.
    s.halfSegment = std::max(0.0f, half - s.radius);
}

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    // Clearing the marker keeps a mesh set in code from being written by Configure, even when it
    // is one of the primitives.
    primitive_.clear();
    ShapeChanged();
}

const Mesh* MeshCollider::sharedMesh() const {
    if (mesh_) return mesh_.get();
    if (auto* r = GetComponent<MeshRenderer>()) return &r->GetMesh();
    return nullptr;
}

void MeshCollider::Configure(Archive& a) {
    Collider::Configure(a);
    if (a.IsReading()) {
        // Without the key `mesh_` stays as it was; if that is null, sharedMesh turns to the
        // MeshRenderer.
        if (!a.Has("primitive")) return;
        PrimitiveType type = PrimitiveType::Box;
        a.Field("primitive", type);
        mesh_ = Mesh::Primitive(type);
        // Only whether this string is empty is ever tested; the type itself is found again from
        // the mesh pointer when writing.
        primitive_ = "set";
        return;
    }
    if (!primitive_.empty() && mesh_) {
        // Only primitives travel through data; a mesh built in code stays with its owner.
        for (int i = 0; i <= int(PrimitiveType::Plane); ++i)
            if (Mesh::Primitive(PrimitiveType(i)).get() == mesh_.get()) {
                PrimitiveType type = PrimitiveType(i);
                a.Field("primitive", type);
            }
    }
}

// The scale argument goes unused because every vertex passes through TransformPoint. With no mesh
// the shape keeps its kind but gets no triangles.
void MeshCollider::FillShape(WorldShape& s, Vector3) const {
    s.kind = ShapeKind::Mesh;
    const Mesh* m = sharedMesh();
    if (!m) return;
    const Transform& t = transform();
    s.triangles.reserve(m->indices.size());
    // Leftover indices that make no full triangle are ignored: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            uint32_t idx = m->indices[i + k];
            if (idx >= m->vertices.size()) {
                // Drops the corners already added for this triangle, so the list stays a multiple
                // of three. If the third index is bad, k is 2 and two points go; the outer loop
                // then carries on with the next triangle.
                s.triangles.resize(s.triangles.size() - k);
                break;
            }
            s.triangles.push_back(t.TransformPoint(m->vertices[idx]));
        }
}

}  // namespace engine
