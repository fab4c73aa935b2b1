#pragma once
// Colliders: the shapes an object has in the physics world. A collider on an object (or under one) with
// a rigid body moves with that body; one without is static level geometry (it may still be moved, at
// the cost of an update). A trigger only reports overlaps; it never pushes anything.
#include <memory>

#include "engine/physics/world_shape.h"
#include "engine/scene/archive.h"
#include "engine/scene/component.h"
#include "engine/visuals/mesh.h"

namespace engine {

class Rigidbody;
struct ColliderBody;

class Collider : public Component {
public:
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    /// The shape's centre in the object's own space.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);

    /// The rigid body this collider moves with (on its object or a parent), or null.
    Rigidbody* attachedRigidbody() const;
    /// The shape as it stands in the world now (from the object's current transform).
    WorldShape ComputeWorldShape() const;
    /// World-space bounds of the shape.
    Bounds3 bounds() const { return ComputeWorldShape().Bounds(); }

    void Configure(Archive& a) override;
    void OnEnable() override;
    void OnDisable() override;

    // Used by the physics world.
    ColliderBody* body = nullptr;

protected:
    /// The shape in the object's space, before the object's scale (the world applies it).
    virtual void FillShape(WorldShape& s, Vector3 scale) const = 0;
    /// Rebuilds the collider's physics body after a shape field changed.
    void ShapeChanged();

    Vector3 center_;
    bool isTrigger_ = false;
};

class BoxCollider final : public Collider {
public:
    BUMPA_COMPONENT(BoxCollider)
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);
    void Configure(Archive& a) override;

protected:
    void FillShape(WorldShape& s, Vector3 scale) const override;

private:
    Vector3 size_ = Vector3::One();
};

class SphereCollider final : public Collider {
public:
    BUMPA_COMPONENT(SphereCollider)
    float radius() const { return radius_; }
    void SetRadius(float r);
    void Configure(Archive& a) override;

protected:
    void FillShape(WorldShape& s, Vector3 scale) const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    BUMPA_COMPONENT(CapsuleCollider)
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// End to end, caps included.
    float height() const { return height_; }
    void SetHeight(float h);
    /// 0 = x, 1 = y, 2 = z.
    int direction() const { return direction_; }
    void SetDirection(int axis);
    void Configure(Archive& a) override;

protected:
    void FillShape(WorldShape& s, Vector3 scale) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

/// Triangles of a mesh: a primitive named in data, one set in code, or else the mesh the object's
/// MeshRenderer draws. Both faces of every triangle collide.
class MeshCollider final : public Collider {
public:
    BUMPA_COMPONENT(MeshCollider)
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    /// The mesh in use (null when there is none).
    const Mesh* sharedMesh() const;
    void Configure(Archive& a) override;

protected:
    void FillShape(WorldShape& s, Vector3 scale) const override;

private:
    std::shared_ptr<const Mesh> mesh_;
    std::string primitive_;
};

}  // namespace engine
