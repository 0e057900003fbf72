/*
 * Turns the change in the body's velocity between frames into a limited, smoothed offset from the
 * mount's rest position.
 */
#include "platform/vehicle/cameras/HoodCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

void HoodCamera::OnCreate() {
    rest_ = transform()->localPosition();
    body_ = gameObject()->GetComponentInParent<Rigidbody>(true);
}

void HoodCamera::FixShake() {
    offset_ = Vec3(0.0f);
    haveVelocity_ = false;
    transform()->SetLocalPosition(rest_);
}

void HoodCamera::OnFrame() {
    const Rigidbody* body = body_.get();
    const float dt = Time::deltaTime();
    if (!body || !(dt > 0.0f)) return;
    const Vec3 velocity = body->velocity();
    // The first reading is only stored: measured against a stale or zero velocity, a moving car
    // would seem to jump.
    if (!haveVelocity_) {
        lastVelocity_ = velocity;
        haveVelocity_ = true;
        return;
    }
    // Acceleration in the mount's parent axes; the view leans against it.
    const Vec3 acceleration = (velocity - lastVelocity_) / dt;
    lastVelocity_ = velocity;
    const Transform* parent = transform()->parent();
    const Vec3 local = parent ? parent->InverseTransformDirection(acceleration) : acceleration;
    Vec3 wanted = -local * shakeAmount;
    const float length = glm::length(wanted);
    // A non-finite value must not enter offset_, which feeds on itself and would never recover.
    if (!std::isfinite(length)) return;
    if (length > maxShake) wanted *= maxShake / length;
    // At 60 frames a second this closes 8/60, about 13%, of the gap; the clamp stops a long frame
    // overshooting.
    offset_ += (wanted - offset_) * std::clamp(stiffness * dt, 0.0f, 1.0f);
    transform()->SetLocalPosition(rest_ + offset_);
}

}  // namespace dt
