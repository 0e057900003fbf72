#include "platform/engine/Math.h"

#include <cmath>

namespace dt {

float WrapDegrees(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // fmod of a tiny negative value can round up to exactly 360.
    return d >= 360.0f ? 0.0f : d;
}

Quat QuatFromEuler(const Vec3& degrees) {
    const Quat yaw = glm::angleAxis(glm::radians(degrees.y), Vec3(0.0f, 1.0f, 0.0f));
    const Quat pitch = glm::angleAxis(glm::radians(degrees.x), Vec3(1.0f, 0.0f, 0.0f));
    const Quat roll = glm::angleAxis(glm::radians(degrees.z), Vec3(0.0f, 0.0f, 1.0f));
    return glm::normalize(yaw * pitch * roll);
}

Vec3 EulerFromQuat(const Quat& rotation) {
    // m[column][row] of R = Ry * Rx * Rz: row 1, column 2 holds -sin(pitch).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    const float sinPitch = glm::clamp(-m[2][1], -1.0f, 1.0f);
    float x, y, z;
    if (std::abs(sinPitch) < 0.99999f) {
        x = std::asin(sinPitch);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis.
        x = sinPitch > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return Vec3(WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z)));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float length = glm::length(forward);
    if (!(length > 1e-6f)) return IdentityQuat();
    const Vec3 f = forward / length;
    Vec3 r = glm::cross(up, f);
    if (!(glm::length(r) > 1e-6f)) {
        // `up` is parallel to `forward` (or zero): any perpendicular will do.
        const Vec3 other = std::abs(f.y) < 0.99f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(0.0f, 0.0f, 1.0f);
        r = glm::cross(other, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

}  // namespace dt
