/*
 * Circles a transform with eased yaw and pitch. Drags, SetAngle and the automatic turn move the
 * wanted angles; each frame the shown angles follow them, and the object's rotation and position
 * then follow the shown angles. A drag also opens a hold during which the automatic turn waits.
 * Without a target or a camera a frame changes nothing.
 */
#include "vehicle/camera/MouseOrbitImproved.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"

namespace drivetown {

namespace {

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// Euler angles read back in [0, 360); a pitch of 350 is 10 degrees up.
float SignedDegrees(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace

void MouseOrbitImproved::OnCreate() {
    if (!selfCamera) selfCamera = gameObject()->GetComponent<dt::Camera>();
}

void MouseOrbitImproved::OnStart() {
    initialAngles = transform()->eulerAngles();
    Reset();
    if (dt::Rigidbody* body = gameObject()->GetComponent<dt::Rigidbody>()) body->SetFreezeRotation(true);
}

void MouseOrbitImproved::Reset() {
    x = targetX = initialAngles.y;
    // The signed pitch matters for the clamp in OnFrame: a start pitch of 350 would end at
    // yMaxLimit, while -10 ends at yMinLimit.
    y = targetY = SignedDegrees(initialAngles.x);
}

void MouseOrbitImproved::SetAngle(float newX, float newY) {
    if (!std::isfinite(newX) || !std::isfinite(newY)) return;
    if (std::abs(targetX - newX) > 180.0f) newX = std::fmod(newX + 360.0f, 360.0f);
    targetX = newX;
    if (std::abs(targetY - newY) > 180.0f) newY = std::fmod(newY + 360.0f, 360.0f);
    targetY = newY;
}

void MouseOrbitImproved::ManualRotate() {
    isManualRotate = true;
    // From here startTime acts as a running clock: OnFrame adds each frame's step until it passes
    // endTime. A new drag restarts the hold.
    startTime = static_cast<float>(dt::Time::timeSinceSceneLoad());
    endTime = startTime + delay;
}

void MouseOrbitImproved::OnDrag(const dt::PointerEventData& event) {
    if (!useTouch) return;
    const float dt = dt::Time::deltaTime();
    if (!std::isfinite(event.delta.x) || !std::isfinite(event.delta.y)) return;
    targetX += event.delta.x * dt * rotateSpeedX;
    targetY = std::clamp(targetY - event.delta.y * dt * rotateSpeedY, static_cast<float>(yMinLimit),
                         static_cast<float>(yMaxLimit));
    ManualRotate();
}

void MouseOrbitImproved::OnFrame() {
    const dt::Transform* around = target.get();
    if (!around || !selfCamera) return;
    const float dt = dt::Time::deltaTime();
    if (!isManualRotate && autoRotate) {
        targetX += speed * dt;
    } else {
        startTime += dt;
        if (startTime > endTime) isManualRotate = false;
    }
    if (targetY < -360.0f) targetY += 360.0f;
    if (targetY > 360.0f) targetY -= 360.0f;
    targetY = std::clamp(targetY, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));
    // The share is capped at 1, so a long frame lands on the target instead of overshooting: 0.02
    // s covers 20% of the gap, 0.1 s or more all of it.
    x += (targetX - x) * Clamp01(10.0f * dt);
    y += (targetY - y) * Clamp01(10.0f * dt);

    const dt::Quat wanted = dt::QuatFromEuler(dt::Vec3(y, x, 0.0f));
    const dt::Vec3 position = around->position() + wanted * dt::Vec3(0.0f, 0.0f, -distance);
    // offsetRotation turns the view alone; the position above is computed without it.
    const dt::Quat shown = dt::QuatFromEuler(dt::EulerFromQuat(wanted) + offsetRotation);
    transform()->SetRotation(glm::slerp(transform()->rotation(), shown, Clamp01(10.0f * dt)));
    const dt::Vec3 from = transform()->position();
    transform()->SetPosition(from + (position - from) * Clamp01(10.0f * dt));
}

}  // namespace drivetown
