/*
 * Builds the orbiting shot in a fixed order each late frame: the object moves to the target and
 * turns, the pivot takes its offset and aim from that pose, and the field of view comes last
 * because it needs the pivot's resulting distance.
 */
#include "platform/vehicle/cameras/CinematicCamera.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace dt {

void CinematicCamera::OnCreate() {
    if (pivot) return;
    Transform* existing = transform()->FindChild("Pivot");
    pivot = existing ? existing : GameObject::Create("Pivot", transform())->transform();
}

void CinematicCamera::SetTarget(Transform* target) {
    target_ = target;
}

void CinematicCamera::OnLateFrame() {
    const Transform* target = target_.get();
    if (!target) return;
    transform()->SetPosition(target->position());
    transform()->Rotate(Vec3(0.0f, turnSpeed * Time::deltaTime(), 0.0f), false);
    Transform* view = pivot.get();
    if (!view) return;
    view->SetLocalPosition(Vec3(0.0f, height, -distance));
    view->LookAt(target->position());
    const float seen = glm::distance(view->position(), target->position());
    if (seen > 1e-3f) {
        // Half the frame over the distance is the tangent of half the angle: 5 m seen from 12.17 m
        // gives about 23.2 degrees.
        const float fov = glm::degrees(2.0f * std::atan(frameHeight * 0.5f / seen));
        targetFieldOfView = std::clamp(fov, minFieldOfView, maxFieldOfView);
    }
}

}  // namespace dt
