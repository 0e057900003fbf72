#pragma once
// PhysicsWorld: rigid bodies, colliders, trigger volumes, joints, ray and
// overlap queries and contact events, over Bullet. Usable on its own; the
// components of this folder drive one through PhysicsSystem.
//
// Sections: handles and layers; settings records; events; the world (bodies,
// colliders, joints, stepping and events, queries, inspection).
//
// Units: metres, kilograms, seconds; angular velocity in radians per second;
// joint angles in degrees. Vectors and rotations are world-space unless a name
// says local. A body's pose is the pose of its object's origin; its centre of
// mass is an offset from that origin in the body's local axes.
//
// Limits: one thread. Not re-entrant from inside Step. Stale handles are
// ignored by every operation; getters then return zero, identity or false.
// Triangle meshes collide only as static geometry. Moving a collider on a body
// keeps the body's mass properties as they were computed when the colliders
// were last added, removed, enabled or disabled.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/engine/Math.h"

namespace dt {

// ------------------------------------------------------------ handles and layers

// A handle names one object of a world until that object is removed; a slot
// that is reused gets a new generation, so an old handle never answers for it.
template <class Tag>
struct PhysicsHandle {
    std::uint32_t slot = 0;  // 0: none
    std::uint32_t generation = 0;
    bool IsNone() const { return slot == 0; }
    bool operator==(const PhysicsHandle&) const = default;
};
using BodyId = PhysicsHandle<struct BodyTag>;
using ColliderId = PhysicsHandle<struct ColliderTag>;
using JointId = PhysicsHandle<struct JointTag>;

// Layers are 0..31; a mask has bit `layer` set for each layer it takes in.
using LayerMask = std::uint32_t;
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
constexpr LayerMask LayerBit(int layer) {
    return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u;
}

// Whether a query sees trigger volumes.
enum class TriggerQuery : std::uint8_t { Ignore, Collide };

// ------------------------------------------------------------ settings records

struct BodySettings {
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
    float mass = 1.0f;  // kg, more than 0
    bool kinematic = false;
    // 0..1: the share of the (angular) velocity lost per second.
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    Vec3 velocity{0.0f};
    Vec3 angularVelocity{0.0f};
    std::uint64_t userData = 0;
};

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// Triangles as index triples into `vertices`.
struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
};

// Sizes are final world sizes (the caller applies its object's scale), except
// the mesh, whose vertices are multiplied by `meshScale`.
struct ShapeSettings {
    ShapeKind kind = ShapeKind::Box;
    Vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;     // sphere, capsule
    float height = 2.0f;     // capsule, end to end with its caps; below 2 x radius it is a sphere
    int axis = 1;            // capsule: 0 X, 1 Y, 2 Z
    std::shared_ptr<const TriangleMesh> mesh;
    Vec3 meshScale{1.0f};
};

struct ColliderSettings {
    ShapeSettings shape;
    BodyId body;  // none: static geometry
    // Relative to the body's origin and axes, or in the world when static.
    Vec3 position{0.0f};
    Quat rotation = IdentityQuat();
    bool trigger = false;
    bool enabled = true;
    int layer = 0;
    std::uint64_t userData = 0;
    // Grip of the surface for tyres (1: dry asphalt); see SurfaceFriction.
    float surfaceFriction = 1.0f;
};

// Typical surface frictions, as factors on a tyre's own grip.
struct SurfaceFriction {
    static constexpr float kAsphalt = 1.0f;
    static constexpr float kKerb = 0.9f;
    static constexpr float kGrass = 0.6f;
    static constexpr float kSand = 0.5f;
};

enum class JointMotion : std::uint8_t { Locked, Limited, Free };

// One axis of a joint: the offset (metres) or angle (degrees) of the
// connected frame in the body's frame, kept in [lower, upper] when Limited.
struct JointAxis {
    JointMotion motion = JointMotion::Free;
    float lower = 0.0f;
    float upper = 0.0f;
};

// A joint ties `body` to `connectedBody`, or to the world when that is none.
// The joint's axes are the body's local axes; its rest orientation is the
// bodies' relative orientation when the joint is added or reconnected.
// Angular Y is kept within -89..89 degrees (the middle axis of the rotation order).
struct JointSettings {
    BodyId body;
    BodyId connectedBody;
    Vec3 anchor{0.0f};           // in the body's local space
    Vec3 connectedAnchor{0.0f};  // in the connected body's local space, or in the world
    std::array<JointAxis, 3> linear{};
    std::array<JointAxis, 3> angular{};
};

// ------------------------------------------------------------ events

enum class PairPhase : std::uint8_t { Enter, Stay, Exit };

// Two touching colliders, `a` the one in the lower slot (fixed for the life
// of the pair). Directions are seen from `a`.
struct ContactPair {
    ColliderId a, b;
    std::uint64_t userA = 0, userB = 0;
    Vec3 point{0.0f};               // mean of the touching points
    Vec3 normal{0.0f, 1.0f, 0.0f};  // unit, from b towards a
    Vec3 relativeVelocity{0.0f};    // b's velocity minus a's, before the step
    Vec3 impulse{0.0f};             // applied to a in the step; zero on exit
    float impulseMagnitude = 0.0f;  // sum of the points' normal impulses
    int pointCount = 0;
};

// A collider overlapping a trigger volume. When both are triggers, `trigger`
// is the one in the lower slot and the pair is reported once.
struct TriggerPair {
    ColliderId trigger, other;
    std::uint64_t userTrigger = 0, userOther = 0;
};

// Receives events from DispatchEvents, and at once the exits of the pairs of
// a collider or body that is disabled or removed. A pair's exit is delivered
// exactly when its enter was. Callbacks may add, change and remove anything
// except call Step or DispatchEvents.
class PhysicsListener {
public:
    virtual ~PhysicsListener() = default;
    virtual void OnContact(PairPhase phase, const ContactPair& pair) = 0;
    virtual void OnTrigger(PairPhase phase, const TriggerPair& pair) = 0;
};

struct RayHit {
    ColliderId collider;
    std::uint64_t userData = 0;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

// ------------------------------------------------------------ the world

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- settings of the world
    void SetGravity(const Vec3& gravity);  // (0, -9.81, 0) at first
    Vec3 gravity() const;
    // Symmetric; every pair of layers collides at first. Out-of-range layers are refused with a warning.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // --- bodies. A body without colliders moves but touches nothing.
    BodyId AddBody(const BodySettings& settings);
    // Its joints go; its colliders stay, as static geometry where they are.
    void RemoveBody(BodyId body);
    bool IsAlive(BodyId body) const;
    // Teleports a dynamic body; a kinematic body moves there over the next step
    // (pushing what is in the way).
    void SetBodyPose(BodyId body, const Vec3& position, const Quat& rotation);
    Vec3 BodyPosition(BodyId body) const;
    Quat BodyRotation(BodyId body) const;
    void SetMass(BodyId body, float mass);  // more than 0, else refused with a warning
    float Mass(BodyId body) const;
    // Local offset from the origin. Automatic (the colliders' volume-weighted
    // centre) until set; ResetCenterOfMass returns to automatic.
    void SetCenterOfMass(BodyId body, const Vec3& local);
    void ResetCenterOfMass(BodyId body);
    Vec3 CenterOfMass(BodyId body) const;
    Vec3 WorldCenterOfMass(BodyId body) const;
    // Kinematic bodies move only by SetBodyPose; switching either way stops the body.
    void SetKinematic(BodyId body, bool kinematic);
    bool IsKinematic(BodyId body) const;
    void SetVelocity(BodyId body, const Vec3& velocity);
    Vec3 Velocity(BodyId body) const;
    void SetAngularVelocity(BodyId body, const Vec3& angularVelocity);
    Vec3 AngularVelocity(BodyId body) const;
    float SqrSpeed(BodyId body) const;
    // Velocity of the body's material at a world point.
    Vec3 PointVelocity(BodyId body, const Vec3& worldPoint) const;
    void SetDamping(BodyId body, float linear, float angular);  // as in BodySettings
    // Forces and torques act over the next step only; impulses change the
    // velocity at once. All wake the body; kinematic bodies ignore them.
    void AddForce(BodyId body, const Vec3& force);
    void AddForceAtPosition(BodyId body, const Vec3& force, const Vec3& worldPoint);
    void AddTorque(BodyId body, const Vec3& torque);
    void AddImpulse(BodyId body, const Vec3& impulse);
    void AddImpulseAtPosition(BodyId body, const Vec3& impulse, const Vec3& worldPoint);
    // Stops rotation about the world axes marked true.
    void SetFreezeRotation(BodyId body, bool x, bool y, bool z);
    // A body falls asleep after about 2 s below 0.1 m/s and 0.1 rad/s; a
    // sleeping body has zero velocity and wakes when touched or pushed.
    bool IsSleeping(BodyId body) const;
    void WakeUp(BodyId body);
    void Sleep(BodyId body);
    std::uint64_t BodyUserData(BodyId body) const;

    // --- colliders
    ColliderId AddCollider(const ColliderSettings& settings);
    // Its pairs end first (exits to the listener).
    void RemoveCollider(ColliderId collider);
    bool IsAlive(ColliderId collider) const;
    // Disabling ends its pairs; enabling lets it be found again from the next step.
    void SetColliderEnabled(ColliderId collider, bool enabled);
    bool IsColliderEnabled(ColliderId collider) const;
    // Switching ends its pairs.
    void SetColliderTrigger(ColliderId collider, bool trigger);
    bool IsTrigger(ColliderId collider) const;
    void SetColliderLayer(ColliderId collider, int layer);
    int ColliderLayer(ColliderId collider) const;
    void SetColliderShape(ColliderId collider, const ShapeSettings& shape);
    // Relative to its body, or in the world when static.
    void SetColliderPose(ColliderId collider, const Vec3& position, const Quat& rotation);
    // Moves it to another body (none: static) at a pose as in SetColliderPose.
    void SetColliderBody(ColliderId collider, BodyId body, const Vec3& position, const Quat& rotation);
    BodyId ColliderBody(ColliderId collider) const;
    std::uint64_t ColliderUserData(ColliderId collider) const;
    // Tyre grip factor of the surface, at least 0 (a NaN is taken as 0); 1 for a stale handle.
    void SetColliderSurfaceFriction(ColliderId collider, float friction);
    float ColliderSurfaceFriction(ColliderId collider) const;
    // World-space box around the collider; zero size when it has no shape.
    void ColliderBounds(ColliderId collider, Vec3& min, Vec3& max) const;

    // --- joints. Both bodies must be alive and differ; else refused with a warning.
    JointId AddJoint(const JointSettings& settings);
    // Changing the body or the connected body takes the current relative
    // orientation as the new rest orientation.
    void SetJoint(JointId joint, const JointSettings& settings);
    void RemoveJoint(JointId joint);
    bool IsAlive(JointId joint) const;

    // --- stepping and events
    // One step of `dt` seconds (more than 0); gathers this step's contact and
    // trigger events, replacing those of the previous step.
    void Step(float dt);
    // Not owned; null turns delivery off.
    void SetListener(PhysicsListener* listener);
    // Hands the events of the last step to the listener: contacts, then
    // triggers, in pair order. Enter, then stay on each later step the pair
    // touches (for contacts, not while everything in the pair sleeps), then
    // exit. A pair whose collider was removed or disabled since the step is skipped.
    void DispatchEvents();
    int contactPairCount() const;  // touching pairs after the last step
    int triggerPairCount() const;

    // --- queries. Only enabled colliders on layers in `mask` count.
    // The nearest hit within maxDistance along `direction` (normalized here).
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RayHit* hit,
                 TriggerQuery triggers = TriggerQuery::Ignore);
    // Every collider hit, nearest first, one hit each; returns the count.
    int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                   std::vector<RayHit>& hits, TriggerQuery triggers = TriggerQuery::Ignore);
    // Colliders overlapping the volume, in creation order; returns how many were
    // written. When more overlap than `out` holds, `out` is filled and `*full`
    // is set: grow the buffer and ask again.
    int OverlapSphere(const Vec3& center, float radius, std::span<ColliderId> out, LayerMask mask,
                      bool* full = nullptr, TriggerQuery triggers = TriggerQuery::Ignore);
    int OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                   std::span<ColliderId> out, LayerMask mask, bool* full = nullptr,
                   TriggerQuery triggers = TriggerQuery::Ignore);

    // --- inspection
    int bodyCount() const;
    int colliderCount() const;
    // A hash of every body's pose, velocities and sleep state, in slot order,
    // for determinism checks.
    std::uint64_t StateHash() const;

    struct Impl;  // defined where the world is implemented

private:
    friend struct NativeAccess;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dt
