#pragma once
// What the physics layer hands to game code besides its components: the
// contact record of the contact calls, ray-cast hits, and the static queries
// and settings of the scene's physics (Physics).
//
// Queries see the world as the last physics step left it, plus bodies and
// colliders added or moved by the physics layer since; transforms moved by
// game code reach the world at the next step, or at once with SyncTransforms.
// The pointers in a Contact or RaycastHit are valid during the call or frame
// they were handed out in; keep Refs beyond that.
#include <limits>
#include <span>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// One touching pair as seen by one side ("this").
struct Contact {
    Collider* other = nullptr;            // the other collider
    GameObject* otherObject = nullptr;    // its object
    Rigidbody* otherRigidbody = nullptr;  // its body; null for static geometry
    Collider* thisCollider = nullptr;
    Vec3 point{0.0f};               // mean of the touching points
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit, from the other collider towards this one
    Vec3 relativeVelocity{0.0f};    // the other's velocity minus this one's, just before the step
    Vec3 impulse{0.0f};             // applied to this one during the step; zero on exit
    float impulseMagnitude = 0.0f;
    int contactCount = 0;  // touching points; zero on exit
};

struct RaycastHit {
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
    Collider* collider = nullptr;  // null for geometry put into the world without a component
    Rigidbody* rigidbody() const;  // the collider's body, or null
    Transform* transform() const;  // the collider's transform
};

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    static Vec3 gravity();
    static void SetGravity(const Vec3& gravity);

    // The nearest collider on `layerMask` hit within maxDistance along
    // `direction`. Trigger volumes are skipped unless asked for.
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                        LayerMask layerMask = kAllLayers, TriggerQuery triggers = TriggerQuery::Ignore);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                        RaycastHit& hit, TriggerQuery triggers = TriggerQuery::Ignore);
    // Every collider hit (one hit each), nearest first; returns the count.
    static int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask layerMask,
                          std::vector<RaycastHit>& hits, TriggerQuery triggers = TriggerQuery::Ignore);
    // Colliders on `layerMask` overlapping the volume, in the order they were
    // enabled; returns how many were written. When more overlap than the buffer
    // holds, it is filled and `*full` (when given) is set: double it and ask again.
    static int OverlapSphere(const Vec3& center, float radius, std::span<Collider*> buffer,
                             LayerMask layerMask = kAllLayers, bool* full = nullptr,
                             TriggerQuery triggers = TriggerQuery::Ignore);
    static int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                          std::span<Collider*> buffer, LayerMask layerMask = kAllLayers, bool* full = nullptr,
                          TriggerQuery triggers = TriggerQuery::Ignore);

    // The layer collision matrix (symmetric; everything collides at first).
    static void SetLayerCollision(int layerA, int layerB, bool collide);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Hands transforms moved since the last step to the world now.
    static void SyncTransforms();
};

}  // namespace dt
