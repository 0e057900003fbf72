/*
 * Most setters store the new value on the component first and then, only while the collider has a
 * handle in the physics world, pass the change on. A collider that is not enabled just keeps the
 * value, which PhysicsSystem::AddCollider reads at the next enable. Size, centre and mesh changes
 * go through ShapeChanged, which has PhysicsSystem call the virtual Shape and ShapeCenter again
 * with the object's current scale. PhysicsSystem also sets and clears the handle id_, so nothing
 * here writes it.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/physics/PhysicsSystem.h"

namespace dt {

// ================================================================ Collider

void Collider::SetTrigger(bool trigger) {
    if (trigger_ == trigger) return;
    trigger_ = trigger;
    if (!id_.IsNone()) PhysicsSystem::Instance().world().SetColliderTrigger(id_, trigger);
}

void Collider::SetSurfaceFriction(float friction) {
    // NaN and negative values both become 0, and the world gets this clamped value rather than the
    // argument.
    surfaceFriction_ = std::isnan(friction) ? 0.0f : std::max(0.0f, friction);
    if (!id_.IsNone()) PhysicsSystem::Instance().world().SetColliderSurfaceFriction(id_, surfaceFriction_);
}

int Collider::layer() const {
    return gameObject()->layer();
}

ColliderBounds Collider::bounds() const {
    ColliderBounds b;
    if (id_.IsNone()) {
        // Min and max are equal, so size() is zero; the shape's own centre offset is not included.
        b.min = b.max = transform()->position();
        return b;
    }
    PhysicsSystem::Instance().world().ColliderBounds(id_, b.min, b.max);
    return b;
}

void Collider::OnEnable() {
    PhysicsSystem::Instance().AddCollider(this);
}
void Collider::OnDisable() {
    PhysicsSystem::Instance().RemoveCollider(this);
}

void Collider::ShapeChanged() {
    if (!id_.IsNone()) PhysicsSystem::Instance().RebuildCollider(this);
}

// ================================================================ the shapes

void BoxCollider::SetSize(const Vec3& size) {
    size_ = size;
    ShapeChanged();
}

void BoxCollider::SetCenter(const Vec3& center) {
    center_ = center;
    ShapeChanged();
}

ShapeSettings BoxCollider::Shape(const Vec3& scale) const {
    ShapeSettings s;
    s.kind = ShapeKind::Box;
    // The absolute value keeps the extents non-negative on a mirrored object: size (2, 1, 1) at
    // scale (-3, 1, 1) gives (3, 0.5, 0.5).
    s.halfExtents = glm::abs(size_ * scale) * 0.5f;
    return s;
}

void SphereCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void SphereCollider::SetCenter(const Vec3& center) {
    center_ = center;
    ShapeChanged();
}

ShapeSettings SphereCollider::Shape(const Vec3& scale) const {
    const Vec3 s = glm::abs(scale);
    ShapeSettings shape;
    shape.kind = ShapeKind::Sphere;
    // A sphere cannot stretch, so the largest axis scale counts: radius 0.5 at scale (1, 2, -3)
    // gives 1.5.
    shape.radius = std::abs(radius_) * std::max({s.x, s.y, s.z});
    return shape;
}

void CapsuleCollider::SetRadius(float radius) {
    radius_ = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    height_ = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // Shape uses direction_ as an index into the scale, so a value outside 0..2 must not be
    // stored.
    if (axis < 0 || axis > 2) {
        Log::Warning("CapsuleCollider: direction " + std::to_string(axis) +
                     " is not an axis (0 X, 1 Y, 2 Z); ignored");
        return;
    }
    direction_ = axis;
    ShapeChanged();
}

void CapsuleCollider::SetCenter(const Vec3& center) {
    center_ = center;
    ShapeChanged();
}

ShapeSettings CapsuleCollider::Shape(const Vec3& scale) const {
    const Vec3 s = glm::abs(scale);
    const int a = direction_;
    ShapeSettings shape;
    shape.kind = ShapeKind::Capsule;
    shape.axis = a;
    // The modulo picks the two axes across the capsule. With direction 1, radius 0.5 and height 2
    // at scale (2, 3, 1), the radius is 0.5 * max(1, 2) = 1 and the height 2 * 3 = 6.
    shape.radius = std::abs(radius_) * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
    shape.height = std::abs(height_) * s[a];
    return shape;
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
    mesh_ = std::move(mesh);
    ShapeChanged();
}

ShapeSettings MeshCollider::Shape(const Vec3& scale) const {
    ShapeSettings shape;
    shape.kind = ShapeKind::Mesh;
    shape.mesh = mesh_;
    // The scale keeps its sign here, while the other shapes take its absolute value.
    shape.meshScale = scale;
    return shape;
}

}  // namespace dt
