#pragma once
// Vector and rotation types of the engine, and the Euler-angle convention.
//
// Axes: left-handed, +X right, +Y up, +Z forward. A positive angle about an
// axis turns clockwise when seen looking along that axis from its positive end
// towards the origin (so +90 degrees about +Y turns forward (+Z) into right (+X)).
// Euler angles are degrees applied roll (Z) first, then pitch (X), then yaw (Y):
// rotation = yaw * pitch * roll. Angles read back are each in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dt {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline Quat IdentityQuat() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Rotation from Euler angles in degrees (see the convention above).
Quat QuatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360). Near straight up or down (pitch of
// 90 or 270) roll reads back as 0 and yaw takes the whole turn.
Vec3 EulerFromQuat(const Quat& rotation);
// Rotation that turns +Z to `forward` and keeps +Y as close to `up` as it can.
// A zero `forward` gives the identity; `forward` parallel to `up` picks another up.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0.0f, 1.0f, 0.0f));
// `degrees` wrapped into [0, 360).
float WrapDegrees(float degrees);

}  // namespace dt
