/*
 * Turns a standing camera towards its target and picks a new post when the old one no longer
 * serves. placed_ carries that decision between calls: a changed target or StartTracking clears
 * it, and Relocate sets it.
 */
#include "platform/vehicle/cameras/FixedCamera.h"

#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"

namespace dt {

void FixedCamera::SetTarget(Transform* target) {
    if (target_.get() != target) placed_ = false;
    target_ = target;
}

void FixedCamera::StartTracking() {
    tracking_ = true;
    placed_ = false;
}

void FixedCamera::StopTracking() {
    tracking_ = false;
}

void FixedCamera::Relocate(const Transform& target) {
    Vec3 heading = target.forward();
    heading.y = 0.0f;
    // A target pointing straight up or down has no level heading; +Z then stands in, so a
    // near-zero vector is not normalized.
    heading = glm::length(heading) > 1e-4f ? glm::normalize(heading) : Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 side(heading.z, 0.0f, -heading.x);
    transform()->SetPosition(target.position() + heading * aheadDistance + side * sideOffset +
                             Vec3(0.0f, height, 0.0f));
    placed_ = true;
}

void FixedCamera::OnLateFrame() {
    const Transform* target = target_.get();
    if (!tracking_ || !target) return;
    if (!placed_ || glm::distance(transform()->position(), target->position()) > maxDistance)
        Relocate(*target);
    transform()->LookAt(target->position());
}

}  // namespace dt
