/*
 * Forwards queries and settings to the PhysicsWorld held by PhysicsSystem and turns its answers
 * into components. The world identifies a collider by a handle and a 64-bit user value, which
 * PhysicsSystem::ColliderFrom resolves to a Collider pointer. RaycastAll and the overlap queries
 * collect into scratch lists shared through PhysicsSystem, so their results are copied out before
 * they return. Queries do not sync first: after moving a transform, call SyncTransforms if the
 * query must see the move.
 */
#include "platform/physics/Physics.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"

namespace dt {
namespace {
PhysicsSystem& System() {
    return PhysicsSystem::Instance();
}
}  // namespace

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
Transform* RaycastHit::transform() const {
    return collider ? collider->transform() : nullptr;
}

Vec3 Physics::gravity() {
    return System().world().gravity();
}
void Physics::SetGravity(const Vec3& gravity) {
    System().world().SetGravity(gravity);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                      TriggerQuery triggers) {
    // The null hit argument asks only whether something was hit.
    return System().world().Raycast(origin, direction, maxDistance, layerMask, nullptr, triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                      RaycastHit& hit, TriggerQuery triggers) {
    // The world fills a local record, so the caller's hit stays untouched on a miss.
    RayHit found;
    if (!System().world().Raycast(origin, direction, maxDistance, layerMask, &found, triggers)) return false;
    hit.point = found.point;
    hit.normal = found.normal;
    hit.distance = found.distance;
    hit.collider = PhysicsSystem::ColliderFrom(found.userData);
    return true;
}

int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                        std::vector<RaycastHit>& hits, TriggerQuery triggers) {
    PhysicsSystem& s = System();
    // The caller's list is replaced, not appended to, and a ray that hits nothing leaves it empty.
    // Reusing one list between calls keeps its capacity.
    hits.clear();
    s.world().RaycastAll(origin, direction, maxDistance, layerMask, s.rayScratch_, triggers);
    for (const RayHit& h : s.rayScratch_)
        hits.push_back({h.point, h.normal, h.distance, PhysicsSystem::ColliderFrom(h.userData)});
    return static_cast<int>(hits.size());
}

namespace {
// The world's answer as components, in the same order.
int ToColliders(PhysicsSystem& s, std::span<const ColliderId> ids, int count, std::span<Collider*> buffer) {
    // Only the first `count` ids belong to this answer; the rest of the scratch list is ignored,
    // and so are the buffer entries beyond it, which keep their old values.
    for (int i = 0; i < count; ++i)
        buffer[static_cast<std::size_t>(i)] =
            PhysicsSystem::ColliderFrom(s.world().ColliderUserData(ids[static_cast<std::size_t>(i)]));
    return count;
}
}  // namespace

int Physics::OverlapSphere(const Vec3& center, float radius, std::span<Collider*> buffer, LayerMask layerMask,
                           bool* full, TriggerQuery triggers) {
    PhysicsSystem& s = System();
    // Giving the scratch list the size of the caller's buffer bounds the answer: with room for 8
    // colliders the world gets room for 8 ids, so ToColliders stays inside the buffer.
    s.overlapScratch_.resize(buffer.size());
    const int n = s.world().OverlapSphere(center, radius, s.overlapScratch_, layerMask, full, triggers);
    return ToColliders(s, s.overlapScratch_, n, buffer);
}

int Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                        std::span<Collider*> buffer, LayerMask layerMask, bool* full, TriggerQuery triggers) {
    PhysicsSystem& s = System();
    s.overlapScratch_.resize(buffer.size());
    const int n =
        s.world().OverlapBox(center, halfExtents, rotation, s.overlapScratch_, layerMask, full, triggers);
    return ToColliders(s, s.overlapScratch_, n, buffer);
}

void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
    System().world().SetLayerCollision(layerA, layerB, collide);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    // The world's matrix stores "collide", so the flag is inverted here and again when it is read
    // back.
    SetLayerCollision(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    return !System().world().LayersCollide(layerA, layerB);
}

void Physics::SyncTransforms() {
    // This also builds or updates joints whose settings or bodies have changed.
    System().SyncTransforms();
}

}  // namespace dt
