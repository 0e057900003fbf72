/*
 * Turns an input record into yaw, pitch and a motor step. Step applies the aim first, so the move
 * of the same step already follows the new heading. The angles live here, while the position stays
 * in the motor.
 */
#include "platform/character/FirstPersonController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Log.h"

namespace dt {

namespace {
float sharedAimSensitivity = 1.0f;
}  // namespace

float FirstPersonController::SharedAimSensitivity() {
    return sharedAimSensitivity;
}

void FirstPersonController::SetSharedAimSensitivity(float factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) {
        Log::Warning("FirstPersonController: aim sensitivity " + std::to_string(factor) + " refused");
        return;
    }
    sharedAimSensitivity = factor;
}

FirstPersonController::FirstPersonController(CharacterMotor& motor) : motor_(motor) {}

void FirstPersonController::Aim(const Vec2& degrees) {
    if (!std::isfinite(degrees.x) || !std::isfinite(degrees.y)) return;
    yaw_ = WrapDegrees(yaw_ + degrees.x);
    // The limit is applied only here, so a lowered pitchLimit takes hold at the next finite aim,
    // even one of zero.
    pitch_ = std::clamp(pitch_ + degrees.y, -pitchLimit, pitchLimit);
}

void FirstPersonController::SetYaw(float degrees) {
    if (std::isfinite(degrees)) yaw_ = WrapDegrees(degrees);
}

Vec3 FirstPersonController::forward() const {
    // Yaw 0 faces +Z and yaw 90 faces +X.
    const float r = glm::radians(yaw_);
    return Vec3(std::sin(r), 0.0f, std::cos(r));
}

Vec3 FirstPersonController::viewPosition() const {
    return motor_.position() + Vec3(0.0f, eyeHeight, 0.0f);
}

Quat FirstPersonController::viewRotation() const {
    return QuatFromEuler(Vec3(pitch_, yaw_, 0.0f));
}

void FirstPersonController::Step(const FirstPersonInput& input, float dt) {
    Aim(input.aimDelta * (aimSensitivity * sharedAimSensitivity));
    Vec2 move = input.move;
    if (!std::isfinite(move.x) || !std::isfinite(move.y)) move = Vec2(0.0f);
    const float length = glm::length(move);
    // Only long moves are cut: (1, 1) becomes about (0.71, 0.71), so diagonals are no faster, and
    // a half-pushed stick still walks slowly.
    if (length > 1.0f) move /= length;
    const Vec3 ahead = forward();
    // The heading turned by 90 degrees: ahead (0, 0, 1) gives right (1, 0, 0).
    const Vec3 right(ahead.z, 0.0f, -ahead.x);
    const float speed = walkSpeed * std::max(0.0f, sprintMultiplier);
    motor_.Step((right * move.x + ahead * move.y) * speed, dt);
}

}  // namespace dt
