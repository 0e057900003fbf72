/*
 * Carries a body on a single ray-cast wheel. Each physics step clears the contact, casts for
 * ground, turns the unused reach into compression and the compression into a load, and that load
 * then limits both tyre forces. The damper compares compression with the previous step's, so steps
 * without contact, enabling and disabling all set it back to 0. The wheel turns with the ground
 * speed, so motorTorque affects the turn only by moving the body.
 */
#include "platform/vehicle/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

namespace {
// Shared by every wheel: the casts run one after another on the main thread,
// and a steady step reuses the room it has.
std::vector<RaycastHit>& Hits() {
    static std::vector<RaycastHit> hits;
    return hits;
}
}  // namespace

Rigidbody* WheelCollider::attachedBody() const {
    // Looked up on first use and kept; a search that finds nothing is repeated on the next call.
    if (!body_) body_ = gameObject()->GetComponentInParent<Rigidbody>(true);
    return body_.get();
}

bool WheelCollider::GetGroundHit(WheelGroundHit& hit) const {
    if (!grounded_ || !isActiveAndEnabled()) return false;
    hit = hit_;
    return true;
}

void WheelCollider::OnEnable() {
    grounded_ = false;
    compression_ = 0.0f;
}

void WheelCollider::OnDisable() {
    grounded_ = false;
    compression_ = 0.0f;
}

void WheelCollider::OnFixedStep() {
    grounded_ = false;
    Rigidbody* body = attachedBody();
    if (!body || !body->isActiveAndEnabled() || body->isKinematic()) {
        compression_ = 0.0f;
        return;
    }
    const ConfigurableJoint* joint = body->gameObject()->GetComponent<ConfigurableJoint>();
    const Rigidbody* towing = joint && joint->isActiveAndEnabled() ? joint->connectedBody() : nullptr;

    const Transform* t = transform();
    const Vec3 origin = t->position();
    const Vec3 up = t->up();
    const float reach = suspensionDistance + radius;
    std::vector<RaycastHit>& hits = Hits();
    const int count = Physics::RaycastAll(origin, -up, reach, groundMask, hits);
    const RaycastHit* ground = nullptr;
    for (int i = 0; i < count; ++i) {
        const Rigidbody* other = hits[i].rigidbody();
        // The null test matters: ground without a Rigidbody would otherwise equal a null `towing`
        // and be skipped.
        if (other && (other == body || other == towing)) continue;
        ground = &hits[i];
        break;
    }
    if (!ground) {
        compression_ = 0.0f;
        return;
    }
    const float dt = Time::fixedDeltaTime();
    const float previous = compression_;
    // With the default reach of 0.7 m, ground at 0.55 m gives 0.15 m; anything nearer than the
    // radius stays at full travel.
    compression_ = std::clamp(reach - ground->distance, 0.0f, suspensionDistance);
    grounded_ = true;
    hit_ = {ground->point, ground->normal, ground->distance, ground->collider};

    // Suspension: spring and damper, never pulling the body down.
    const float compressionSpeed = dt > 0.0f ? (compression_ - previous) / dt : 0.0f;
    // Going from 0.10 to 0.11 m in 0.02 s is 0.5 m/s, so the defaults give 3300 + 1500 = 4800 N. A
    // fast rebound can make the sum negative, hence the floor at 0.
    const float load = std::max(0.0f, spring * compression_ + damper * compressionSpeed);
    body->AddForceAtPosition(up * load, ground->point);

    // The tyre, in the ground's plane.
    const Vec3 normal = glm::length(ground->normal) > 0.0f ? glm::normalize(ground->normal) : up;
    Vec3 forward = t->forward() - normal * glm::dot(t->forward(), normal);
    // A wheel pointing straight along the ground's normal has no rolling direction to normalize;
    // it keeps only the suspension force.
    if (glm::length(forward) < 1e-4f) return;
    forward = glm::normalize(forward);
    const Vec3 side = glm::cross(normal, forward);
    const Vec3 velocity = body->GetPointVelocity(ground->point);
    Roll(glm::dot(velocity, forward) * dt);
    const float grip = friction * load;
    // At a load of 4800 N and default grip, a 0.5 m/s slide is opposed by 3000 N, while 1 m/s
    // would ask for 6000 and gets 4800.
    const float lateral = std::clamp(-glm::dot(velocity, side) * lateralGrip, -grip, grip);
    const float along = glm::dot(velocity, forward);
    float drive = radius > 0.0f ? motorTorque / radius : 0.0f;
    // Rolling resistance against the motion, never pushing back past rest.
    if (std::abs(along) > 0.05f) drive -= std::copysign(rollingResistance * load, along);
    drive = std::clamp(drive, -grip, grip);
    body->AddForceAtPosition(side * lateral + forward * drive, ground->point);
}

void WheelCollider::Roll(float metres) {
    if (radius <= 0.0f) return;
    constexpr float kPi = 3.14159265f;
    roll_ = std::remainder(roll_ + metres / radius, 2.0f * kPi);
    Transform* look = model.get();
    if (!look) return;
    // The pose is captured once and the whole roll angle is applied on top of it each time, so
    // rotations do not accumulate, and a local rotation given to the model later is overwritten.
    if (!modelPosed_) {
        modelRotation_ = look->localRotation();
        modelPosed_ = true;
    }
    look->SetLocalRotation(glm::angleAxis(roll_, Vec3(1.0f, 0.0f, 0.0f)) * modelRotation_);
}

}  // namespace dt
