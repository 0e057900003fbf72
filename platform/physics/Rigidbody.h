#pragma once
// Rigidbody: makes its object a simulated body. Colliders on the object and on
// its children (down to the next Rigidbody) form the body's shape; colliders
// with no body above them are static geometry.
//
// After each physics step a dynamic body's pose is written to its transform;
// moving the transform of a dynamic body teleports it, and a kinematic body
// follows its transform over the next step (pushing what is in its way).
// Values set while the component is not enabled are kept and used when it is.
//
// Limits: mass properties are computed from the colliders when they are added,
// removed, enabled or disabled, and from the object's scale at that time.
// Continuous collision detection is not used: very fast thin things can pass
// through thin walls.
#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsWorld.h"

namespace dt {

class Collider;

class Rigidbody : public Component {
public:
    float mass() const;  // kg
    // More than 0; another value is refused with a warning.
    void SetMass(float kilograms);
    // In the object's local axes, from its origin. Automatic (the colliders'
    // volume-weighted centre) until set; ResetCenterOfMass returns to automatic.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(const Vec3& local);
    void ResetCenterOfMass();
    Vec3 worldCenterOfMass() const;

    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vec3& angularVelocity);
    float sqrSpeed() const;
    // Velocity of the body's material at a world point.
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    bool isKinematic() const { return kinematic_; }
    // Switching either way stops the body.
    void SetKinematic(bool kinematic);
    // 0..1: the share of the velocity (angular velocity) lost per second.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float angularDrag);
    // Rotation about the world axes; freezeRotation() is true when all three are frozen.
    bool freezeRotation() const { return freeze_[0] && freeze_[1] && freeze_[2]; }
    void SetFreezeRotation(bool freeze) { SetFreezeRotation(freeze, freeze, freeze); }
    void SetFreezeRotation(bool x, bool y, bool z);

    // Forces and torques act over the next physics step; impulses change the
    // velocity at once. Nothing happens on a kinematic body or one not enabled.
    void AddForce(const Vec3& force);
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint);
    void AddTorque(const Vec3& torque);
    void AddImpulse(const Vec3& impulse);
    void AddImpulseAtPosition(const Vec3& impulse, const Vec3& worldPoint);

    // A body at rest falls asleep after about 2 s and wakes when touched or pushed.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    // The body in the physics world; none while the component is not enabled.
    BodyId bodyId() const { return body_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsSystem;
    BodySettings Settings() const;

    BodyId body_;
    float mass_ = 1.0f;
    bool kinematic_ = false;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool freeze_[3] = {false, false, false};
    bool manualCenter_ = false;
    Vec3 center_{0.0f};
    Vec3 velocity_{0.0f};
    Vec3 angularVelocity_{0.0f};
    // Kept by PhysicsSystem: the pose version last handed over or written back,
    // and the colliders that are part of this body.
    std::uint32_t syncedPose_ = 0;
    std::vector<Collider*> colliders_;
};

}  // namespace dt
