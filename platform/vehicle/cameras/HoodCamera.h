#pragma once
// HoodCamera: the driver's-view mount, a descendant of the car. The view sways
// a little against the car's accelerations (a body pressed back when the car
// speeds up, forward when it brakes); FixShake() settles the sway at once, for
// the moment the camera is put on the mount.
//
// It reads the velocity of the nearest Rigidbody among its parents each frame.
// Limits: the sway is a spring-damped offset from the mount's local rest
// position, at most maxShake metres; the rest position is taken on creation.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/physics/Rigidbody.h"

namespace dt {

class HoodCamera : public Component {
public:
    float shakeAmount = 0.002f;  // metres of sway per m/s^2 of acceleration
    float maxShake = 0.05f;      // metres
    float stiffness = 8.0f;      // how fast the sway follows, per second

    void FixShake();
    Vec3 restLocalPosition() const { return rest_; }
    Vec3 shakeOffset() const { return offset_; }

    void OnCreate() override;
    void OnFrame() override;

private:
    Ref<Rigidbody> body_;
    Vec3 rest_{0.0f};
    Vec3 offset_{0.0f};
    Vec3 lastVelocity_{0.0f};
    bool haveVelocity_ = false;
};

}  // namespace dt
