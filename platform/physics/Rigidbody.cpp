/*
 * Keeps the settings of a simulated body and forwards them to the physics world while the body
 * exists there. Setters store their value first and then pass it on if body_ names a body, so a
 * change made before enabling is not lost. Getters for motion and centre of mass ask the world
 * when there is a body, since stepping changes those values, and otherwise answer from the stored
 * fields. OnEnable and OnDisable hand the component to PhysicsSystem, which has access to the
 * private state.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/Transform.h"
#include "platform/physics/PhysicsSystem.h"

namespace dt {
namespace {
PhysicsWorld& World() {
    return PhysicsSystem::Instance().world();
}
// A NaN or an infinity of either sign becomes 0, so positive infinity means no damping, not full
// damping.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

// Position and rotation are read from the transform at the time of the call. BodySettings has no
// fields for frozen axes or a manual centre of mass, so those need separate calls once the body
// exists.
BodySettings Rigidbody::Settings() const {
    BodySettings s;
    s.position = transform()->position();
    s.rotation = transform()->rotation();
    s.mass = mass_;
    s.kinematic = kinematic_;
    s.linearDamping = drag_;
    s.angularDamping = angularDrag_;
    s.velocity = velocity_;
    s.angularVelocity = angularVelocity_;
    return s;
}

float Rigidbody::mass() const {
    return mass_;
}

void Rigidbody::SetMass(float kilograms) {
    // The negated comparison also catches NaN, for which kilograms > 0 is false; the second test
    // catches infinity.
    if (!(kilograms > 0.0f) || !std::isfinite(kilograms)) {
        Log::Warning("Rigidbody: a mass must be more than 0; " + std::to_string(kilograms) + " refused");
        return;
    }
    mass_ = kilograms;
    if (!body_.IsNone()) World().SetMass(body_, kilograms);
}

// Without a body there are no computed mass properties to ask for, so an automatic centre reads as
// the origin.
Vec3 Rigidbody::centerOfMass() const {
    if (!body_.IsNone()) return World().CenterOfMass(body_);
    return manualCenter_ ? center_ : Vec3(0.0f);
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
    manualCenter_ = true;
    center_ = local;
    if (!body_.IsNone()) World().SetCenterOfMass(body_, local);
}

void Rigidbody::ResetCenterOfMass() {
    manualCenter_ = false;
    if (!body_.IsNone()) World().ResetCenterOfMass(body_);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (!body_.IsNone()) return World().WorldCenterOfMass(body_);
    return transform()->position() + transform()->rotation() * centerOfMass();
}

Vec3 Rigidbody::velocity() const {
    return body_.IsNone() ? velocity_ : World().Velocity(body_);
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    velocity_ = velocity;
    if (!body_.IsNone()) World().SetVelocity(body_, velocity);
}

Vec3 Rigidbody::angularVelocity() const {
    return body_.IsNone() ? angularVelocity_ : World().AngularVelocity(body_);
}

void Rigidbody::SetAngularVelocity(const Vec3& angularVelocity) {
    angularVelocity_ = angularVelocity;
    if (!body_.IsNone()) World().SetAngularVelocity(body_, angularVelocity);
}

float Rigidbody::sqrSpeed() const {
    return body_.IsNone() ? glm::dot(velocity_, velocity_) : World().SqrSpeed(body_);
}

// Without a body, the spin's share is the cross product with the arm from the centre of mass: 2
// rad/s about Y at a point 1 m along +X adds (0, 0, -2) m/s.
Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
    if (!body_.IsNone()) return World().PointVelocity(body_, worldPoint);
    return velocity_ + glm::cross(angularVelocity_, worldPoint - worldCenterOfMass());
}

void Rigidbody::SetKinematic(bool kinematic) {
    kinematic_ = kinematic;
    if (!body_.IsNone()) World().SetKinematic(body_, kinematic);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = Clamp01(drag);
    // The world takes both dampings in one call, so the unchanged one is sent along with the new
    // one.
    if (!body_.IsNone()) World().SetDamping(body_, drag_, angularDrag_);
}

void Rigidbody::SetAngularDrag(float angularDrag) {
    angularDrag_ = Clamp01(angularDrag);
    if (!body_.IsNone()) World().SetDamping(body_, drag_, angularDrag_);
}

void Rigidbody::SetFreezeRotation(bool x, bool y, bool z) {
    freeze_[0] = x;
    freeze_[1] = y;
    freeze_[2] = z;
    if (!body_.IsNone()) World().SetFreezeRotation(body_, x, y, z);
}

// Unlike the setters, the force, torque and impulse calls store nothing: without a body the push
// is dropped, not saved for later.
void Rigidbody::AddForce(const Vec3& force) {
    if (!body_.IsNone()) World().AddForce(body_, force);
}

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint) {
    if (!body_.IsNone()) World().AddForceAtPosition(body_, force, worldPoint);
}

void Rigidbody::AddTorque(const Vec3& torque) {
    if (!body_.IsNone()) World().AddTorque(body_, torque);
}

void Rigidbody::AddImpulse(const Vec3& impulse) {
    if (!body_.IsNone()) World().AddImpulse(body_, impulse);
}

void Rigidbody::AddImpulseAtPosition(const Vec3& impulse, const Vec3& worldPoint) {
    if (!body_.IsNone()) World().AddImpulseAtPosition(body_, impulse, worldPoint);
}

bool Rigidbody::IsSleeping() const {
    return !body_.IsNone() && World().IsSleeping(body_);
}

void Rigidbody::WakeUp() {
    if (!body_.IsNone()) World().WakeUp(body_);
}

void Rigidbody::Sleep() {
    if (!body_.IsNone()) World().Sleep(body_);
}

void Rigidbody::OnEnable() {
    PhysicsSystem::Instance().AddBody(this);
}
void Rigidbody::OnDisable() {
    PhysicsSystem::Instance().RemoveBody(this);
}

}  // namespace dt
