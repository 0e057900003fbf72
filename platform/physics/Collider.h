#pragma once
// Colliders: the shapes of bodies and of static geometry, and trigger volumes.
//
// A collider takes part while it is enabled on an active object: disabling it
// (or deactivating or destroying its object) ends its contacts and trigger
// overlaps at once, with exit calls. Its layer is its object's layer. A
// collider belongs to the nearest enabled Rigidbody on its object or above
// it, chosen when the collider or that body is enabled; with none, it is
// static geometry (which may be moved by its transform, at some cost).
//
// Sizes are in the object's local units; the object's scale (lossyScale) is
// applied when the collider is enabled or its shape changes.
//
// Limits: mesh colliders are static geometry only (on a body they are left
// out, with a warning). Moving a collider's object relative to its body moves
// the shape but keeps the body's mass properties.
#include <cstdint>
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class Rigidbody;

// A world-space box.
struct ColliderBounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }
};

class Collider : public Component {
public:
    bool isTrigger() const { return trigger_; }
    // Switching ends the collider's pairs (with exit calls).
    void SetTrigger(bool trigger);
    int layer() const;  // its object's layer
    // The body it is part of; null when static or not enabled.
    Rigidbody* attachedRigidbody() const { return attached_; }
    // Around the shape where the physics world has it; around the object's position when not enabled.
    ColliderBounds bounds() const;
    // The collider in the physics world; none while not enabled.
    ColliderId colliderId() const { return id_; }
    // Tyre grip of this surface (SurfaceFriction: asphalt 1, kerb, grass, sand); at least 0.
    float surfaceFriction() const { return surfaceFriction_; }
    void SetSurfaceFriction(float friction);

    void OnEnable() final;
    void OnDisable() final;

protected:
    // The shape for an object of scale `scale`, in world sizes.
    virtual ShapeSettings Shape(const Vec3& scale) const = 0;
    // The shape's centre in the object's local space.
    virtual Vec3 ShapeCenter() const = 0;
    // Derived classes call this when their shape or centre changed.
    void ShapeChanged();

private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    ColliderId id_;
    bool trigger_ = false;
    float surfaceFriction_ = SurfaceFriction::kAsphalt;
    Rigidbody* attached_ = nullptr;
    int layer_ = 0;  // the layer the world has
    std::uint32_t syncedPose_ = 0;
};

class BoxCollider final : public Collider {
public:
    Vec3 size() const { return size_; }
    void SetSize(const Vec3& size);
    Vec3 center() const { return center_; }
    void SetCenter(const Vec3& center);

protected:
    ShapeSettings Shape(const Vec3& scale) const override;
    Vec3 ShapeCenter() const override { return center_; }

private:
    Vec3 size_{1.0f};
    Vec3 center_{0.0f};
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    Vec3 center() const { return center_; }
    void SetCenter(const Vec3& center);

protected:
    ShapeSettings Shape(const Vec3& scale) const override;
    Vec3 ShapeCenter() const override { return center_; }

private:
    float radius_ = 0.5f;
    Vec3 center_{0.0f};
};

// A cylinder with round caps along one local axis; `height` is end to end,
// caps included (below 2 x radius it is a sphere).
class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float radius);
    float height() const { return height_; }
    void SetHeight(float height);
    // 0 X, 1 Y, 2 Z; another value is refused with a warning.
    int direction() const { return direction_; }
    void SetDirection(int axis);
    Vec3 center() const { return center_; }
    void SetCenter(const Vec3& center);

protected:
    ShapeSettings Shape(const Vec3& scale) const override;
    Vec3 ShapeCenter() const override { return center_; }

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
    Vec3 center_{0.0f};
};

// A static triangle mesh in the object's local space. Without a mesh (or with
// a broken one, which is logged) it has no shape.
class MeshCollider final : public Collider {
public:
    const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const TriangleMesh> mesh);

protected:
    ShapeSettings Shape(const Vec3& scale) const override;
    Vec3 ShapeCenter() const override { return Vec3(0.0f); }

private:
    std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace dt
